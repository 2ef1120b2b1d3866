#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class MessageWindow;
}

// The skinned message box. It reads its request from the process state, sizes
// itself to the text unless told otherwise, centres itself in the work area
// and leaves 1 in the request's result only when the user confirms.
class MessageWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MessageWindow(QWidget* parent = nullptr);
    ~MessageWindow() override;

    // Opens a window for the current request and waits until it is gone.
    static void run();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SkinMessageWindow();
    void LayoutMessageWindow();
    void finish(int result);

    std::unique_ptr<Ui::MessageWindow> ui;
};

// The message label's width in pixels is the text's GBK byte length, a line
// break counting two bytes as CR LF does.
int messageTextWidth(const QString& text);
