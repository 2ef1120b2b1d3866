#pragma once

#include <QString>

#include <functional>
#include <optional>

// Icon kinds and button sets of the program's messages.
enum MessageIcon
{
    InformationIcon = 1,
    QuestionIcon = 2,
    ErrorIcon = 3
};
enum MessageButtons
{
    ConfirmOnly = 1,
    ConfirmAndCancel = 2
};

// Shows the skinned message box modally; 1 when the user confirmed, else 0.
// Width and height are automatic unless given. The request is left in
// processState().messageRequest. One message box at a time: a call made while
// one is open returns 0 at once.
int ShowMessage(const QString& title, const QString& text, int iconKind, int buttonSet,
                std::optional<int> width = {}, std::optional<int> height = {});

// A size kept in a table where 0 stands for automatic.
inline std::optional<int> sizeOrAutomatic(int pixels)
{
    return pixels ? std::optional(pixels) : std::nullopt;
}

// The window that answers a request: installed by the shell; tests may put in their own.
using MessageWindowRunner = std::function<void()>;
void setMessageWindowRunner(MessageWindowRunner runner);
