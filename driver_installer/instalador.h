// The driver installer's window: the installation terms, the box that accepts them, and
// the buttons that install or leave.
#pragma once

#include <QWidget>

#include "platform/driver_platform.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace varaset {

class TForm1 : public QWidget {
public:
    explicit TForm1(const DriverPlatform &platform, QWidget *parent = nullptr);

    void CB_IAgreeClick();
    void BntCancelarClick();
    void BtnInstalarClick();

    // The terms shown in Memo1.
    static QString terms();

private:
    const DriverPlatform &platform_;
    QGroupBox *GroupBox1;
    QPlainTextEdit *Memo1;
    QCheckBox *CB_IAgree;
    QLabel *Label1;
    QPushButton *BtnInstalar;
    QPushButton *BntCancelar;
    QLabel *Image1;
    QLabel *Image2;
};

// A text of the installation as a dialog shows it: Qt breaks lines at LF alone.
QString dialogText(const std::string &text);

}  // namespace varaset
