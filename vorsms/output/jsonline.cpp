/*
 * Builds the compact one-line JSON text of an object, and a JSON array from standard strings.
 */
#include "jsonline.h"

#include <QJsonDocument>

std::string JsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonArray JsonStrings(const std::vector<std::string> &texts)
{
    QJsonArray array;
    for (const std::string &text : texts)
        array.append(QString::fromStdString(text));
    return array;
}
