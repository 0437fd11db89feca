#include "phoneservice.h"

#include "chunkedwriter.h"
#include "eventtext.h"
#include "ptyline.h"

PhoneService::PhoneService(PhoneProfile profile, bool chunked, quint32 seed, QObject *parent)
    : QObject(parent), line_(new PtyLine(this)), engine_(std::move(profile))
{
    writer_ = new ChunkedWriter(
        [this](const QByteArray &piece) {
            emit traffic(QStringLiteral("tx %1").arg(visibleBytes(piece)));
            line_->write(piece);
        },
        chunked, seed, this);
    connect(line_, &PtyLine::received, this, &PhoneService::onReceived);
}

bool PhoneService::isOpen() const { return line_->isOpen(); }
QString PhoneService::errorString() const { return line_->errorString(); }
QString PhoneService::devicePath() const { return line_->slavePath(); }

void PhoneService::onReceived(const QByteArray &bytes)
{
    emit traffic(QStringLiteral("rx %1").arg(visibleBytes(bytes)));
    const AtOutput out = engine_.feed(bytes);
    for (const QByteArray &unit : out.writes)
        writer_->write(unit);
    for (const AtEvent &event : out.events)
        emit report(describeEvent(event));
}
