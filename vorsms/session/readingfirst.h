// The watch's own reading before its clients' work: from the moment the
// phone announces a message or a report that is stored (+CMTI, +CDSI) until
// its read has been answered, the clients' next command waits on the modem
// session; the command on the line, a send's AT+CMGS with its PDU among
// them, ends first. Only while another sequence holds the phone's selected
// memory (a client's list or delete) do its commands go on, for the read
// needs that memory back.
#pragma once

#include <functional>
#include <memory>

class TMemoryTurns;
class TModemSession;

class TReadingFirst {
public:
    // Both outlive this; turns may be null (nobody else selects a memory).
    TReadingFirst(TModemSession &session, TMemoryTurns *turns);
    ~TReadingFirst();
    TReadingFirst(const TReadingFirst &) = delete;
    TReadingFirst &operator=(const TReadingFirst &) = delete;

    // A notice whose read is due, and the end of one such read (whatever
    // became of it).
    void Announced();
    void Read();
    // Announced now, read once the last copy of the ticket is let go: a
    // sequence keeps it in the callbacks of its commands, so a read whose
    // answer never comes (the phone restarted, and the commands asked
    // before were dropped) ends the hold all the same.
    using TTicket = std::shared_ptr<void>;
    [[nodiscard]] TTicket Ticket();
    int Unread() const { return unread_; }

    // then runs once nothing announced is left unread: at once, or after
    // the last read (the watch's end after a signal).
    void WhenAllRead(std::function<void()> then);

private:
    bool holding() const;

    TModemSession &session_;
    TMemoryTurns *turns_;
    int unread_ = 0;
    std::function<void()> allRead_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
