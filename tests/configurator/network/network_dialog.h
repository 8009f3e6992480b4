// The network dialog as the program builds it, over a main window, with helpers that
// click its buttons and answer the messages it shows.
#pragma once

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

#include "mtxr410_networkparam.h"

namespace configurator::test {

// Answers every modal message that shows while it lives with OK, keeping its text.
class MessageCatcher {
public:
    MessageCatcher() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    const std::vector<QString> &texts() const { return texts_; }

private:
    void answer() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        texts_.push_back(box->text());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    QTimer timer_;
    std::vector<QString> texts_;
};

struct NetworkDialog {
    NetworkDialog() {
        mainWindow.setGeometry(200, 150, 533, 696);
        mainWindow.show();
        FNetWork.show();
    }

    template <typename Control>
    Control &find(const char *name) const {
        auto *found = FNetWork.findChild<Control *>(name);
        if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }
    QLineEdit &edit(const char *name) const { return find<QLineEdit>(name); }
    QString text(const char *name) const {
        if (auto *line = FNetWork.findChild<QLineEdit *>(name)) return line->text();
        return find<QLabel>(name).text();
    }
    void type(const char *name, const QString &text) const {
        edit(name).clear();
        QTest::keyClicks(&edit(name), text);
    }

    // Clicks a button and returns the messages it showed.
    std::vector<QString> click(const char *button) const {
        MessageCatcher catcher;
        QTest::mouseClick(&find<QPushButton>(button), Qt::LeftButton);
        return catcher.texts();
    }
    std::vector<QString> read() const { return click("Button1"); }
    std::vector<QString> save() const { return click("Button2"); }

    bool editable() const { return find<QGroupBox>("GroupBox1").isEnabled() && find<QPushButton>("Button2").isEnabled(); }

    QWidget mainWindow;
    TFNetWork FNetWork{&mainWindow};
};

}  // namespace configurator::test
