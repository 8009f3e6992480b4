// The network dialog: reads the printer's Ethernet settings from its web page, lets the
// user edit them and posts them back. It is shown without blocking the main window;
// closing it only hides it, so its fields keep their contents.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace configurator {

class TFNetWork : public QWidget {
public:
    explicit TFNetWork(QWidget *mainWindow = nullptr);

    void Button1Click();
    void Button2Click();

    static constexpr int kClientWidth = 348;
    static constexpr int kClientHeight = 239;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void centreOnMainWindow();

    QLabel *Label1;
    QLineEdit *E_IPIni;
    QPushButton *Button1;
    QPushButton *Button2;
    QGroupBox *GroupBox1;
    QLabel *Label5;
    QLabel *L_MAC;
    QLabel *Label6;
    QLabel *Label2;
    QLineEdit *E_IPSec;
    QLabel *Label3;
    QLineEdit *E_Mask;
    QLabel *Label4;
    QLineEdit *E_Gateway;
};

}  // namespace configurator
