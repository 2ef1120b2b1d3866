#pragma once

#include <QWidget>

#include <memory>

class Shell;
struct OrderForm;
namespace Ui {
class OrderPage;
}

// Page 5: the order form. It keeps the customer's contact data in the
// profile "config.ini", fetches the captcha from the order server, checks the
// form, posts it, and records accepted orders in the history.
class OrderPage : public QWidget
{
    Q_OBJECT

public:
    explicit OrderPage(Shell& shell, QWidget* parent = nullptr);
    ~OrderPage() override;

    // Opening the page: the order type is reset before the page shows, the
    // profile and the captcha are loaded after.
    void resetOrderType();
    void OpenOrderPage();
    // The product model field (EditBox12), as an order from the catalogue fills it.
    void setProductModel(const QString& text);

    void FetchCaptcha();
    void SubmitOrder();
    void ClearSavedProfile();

private:
    OrderForm form() const;
    QString remarksText() const;
    void saveProfile() const;

    std::unique_ptr<Ui::OrderPage> ui;
    Shell& m_shell;
};
