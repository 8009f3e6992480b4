// The driver installer's window on Qt, built from its description (window_description.h):
// the installation terms, the box that accepts them, and the buttons that install or leave.
#pragma once

#include <QWidget>

#include "platform/driver_platform.h"

class QCheckBox;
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
    // The controls the handlers use; the others are found by name (window_description.h).
    QCheckBox *CB_IAgree = nullptr;
    QPushButton *BtnInstalar = nullptr;
    QPushButton *BntCancelar = nullptr;
};

// A text of the installation as a dialog shows it: Qt breaks lines at LF alone.
QString dialogText(const std::string &text);

}  // namespace varaset
