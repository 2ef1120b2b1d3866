#include "ShowMessage.h"

#include "ProcessState.h"

namespace {
MessageWindowRunner& runner()
{
    static MessageWindowRunner instance;
    return instance;
}
bool messageOpen = false;
} // namespace

void setMessageWindowRunner(MessageWindowRunner newRunner)
{
    runner() = std::move(newRunner);
}

int ShowMessage(const QString& title, const QString& text, int iconKind, int buttonSet,
                std::optional<int> width, std::optional<int> height)
{
    if (messageOpen)
        return 0;
    MessageRequest& request = processState().messageRequest;
    request.title = title;
    request.text = text;
    request.iconKind = iconKind;
    request.height = height.value_or(0);
    request.width = width.value_or(0);
    request.result = 0;
    processState().MessageButtonSet = buttonSet;
    if (runner()) {
        messageOpen = true;
        runner()();
        messageOpen = false;
    }
    return request.result;
}
