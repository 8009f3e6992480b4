// Both windows of the drawer tester as the program builds them, on a manual clock, with
// helpers that read what a user sees.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "manual_clock.h"
#include "u_funcoes.h"
#include "u_gaveta.h"
#include "u_warning.h"

namespace tillbell::test {

using desktop::Milliseconds;

struct DrawerTester {
    explicit DrawerTester(const ostrel::binding::PrinterChoice &port)
        : F_Gaveta(std::make_unique<TF_Gaveta>(printer, clock, port)),
          F_Warning(std::make_unique<TF_Warning>(printer, clock, F_Gaveta->statusTimer())) {
        F_Gaveta->setWarning(F_Warning.get());
        F_Gaveta->show();
    }

    QPushButton &button() const { return *F_Gaveta->findChild<QPushButton *>("Button1"); }
    QLabel &label() const { return *F_Gaveta->findChild<QLabel *>("Label1"); }
    QLabel &warningLabel() const { return *F_Warning->findChild<QLabel *>("L_Warning"); }
    void press() const { QTest::mouseClick(&button(), Qt::LeftButton); }
    bool watching() const { return F_Gaveta->statusTimer().isEnabled(); }
    bool blinking() const { return F_Warning->blinkTimer().isEnabled(); }
    bool warningShown() const { return F_Warning->isVisible(); }

    // Pixels of exactly this colour in a grab of the warning window.
    int warningPixels(QRgb colour) const {
        const QImage image = F_Warning->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) count += (row[x] & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
        return count;
    }

    desktop::test::ManualClock clock;
    DrawerPrinter printer;
    std::unique_ptr<TF_Gaveta> F_Gaveta;
    std::unique_ptr<TF_Warning> F_Warning;
};

}  // namespace tillbell::test
