#pragma once

#include <QString>

// Where the card settings files report the errors a user must see (a message
// box in the player, stderr in dashplay-cli). The caller owns the sink.
class CardMessageSink
{
public:
    virtual ~CardMessageSink() = default;
    // One message, shown with an OK button.
    virtual void ShowFileError(const QString &message) = 0;
};
