// The Qt windows as their description has them: every described control of the main
// window and of the network dialog is a widget of its kind, name, parent, place, text,
// choices and initial state, and the windows have the described caption and size.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "config_mtxr410.h"
#include "manual_clock.h"
#include "mtxr410_networkparam.h"
#include "window_description.h"

namespace configurator::test {
namespace {

namespace look = description;

QString text(const char *utf8) { return utf8 != nullptr ? QString::fromUtf8(utf8) : QString(); }

// The text a widget shows: a label's or button's text, a group's title, an edit's text.
QString shownText(const QWidget &widget) {
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(&widget)) return group->title();
    if (const auto *edit = qobject_cast<const QLineEdit *>(&widget)) return edit->text();
    if (const auto *box = qobject_cast<const QComboBox *>(&widget)) return box->currentText();
    return {};
}

void expectBuiltFrom(const QWidget &window, const look::Window &described) {
    EXPECT_EQ(window.objectName(), text(described.name));
    EXPECT_EQ(window.windowTitle(), text(described.caption));
    EXPECT_EQ(window.size(), QSize(described.clientWidth, described.clientHeight));
    for (const look::Control &control : described.controls) {
        SCOPED_TRACE(control.name);
        const auto *widget = window.findChild<QWidget *>(text(control.name));
        ASSERT_NE(widget, nullptr);
        const QString parent = control.parent != nullptr ? text(control.parent) : text(described.name);
        EXPECT_EQ(widget->parentWidget()->objectName(), parent);
        const look::Geometry &g = control.geometry;
        EXPECT_EQ(widget->geometry(), QRect(g.x, g.y, g.width, g.height));
        EXPECT_EQ(shownText(*widget), text(control.text));
        EXPECT_EQ(widget->testAttribute(Qt::WA_ForceDisabled), !control.enabled);
        if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            ASSERT_EQ(box->count(), static_cast<int>(control.choices.size()));
            for (int i = 0; i < box->count(); ++i)
                EXPECT_EQ(box->itemText(i), text(control.choices[static_cast<std::size_t>(i)]));
        }
    }
}

TEST(WindowDescription, TheMainWindowIsBuiltFromIt) {
    desktop::test::ManualClock clock;
    ConfigFunctions functions(clock);
    const TForm1 form(functions, clock, usbPresence());
    expectBuiltFrom(form, look::kForm1);
    for (const look::SettingGroup &group : look::kSettingGroups) {
        EXPECT_EQ(form.findChild<QComboBox *>(group.dropDown)->isEditable(), group.typed) << group.dropDown;
    }
}

TEST(WindowDescription, TheNetworkDialogIsBuiltFromIt) {
    const TFNetWork dialog;
    expectBuiltFrom(dialog, look::kFNetWork);
    EXPECT_EQ(dialog.findChild<QLineEdit *>(look::kIpIni)->placeholderText(), "Ex: 192.168.1.87");
}

}  // namespace
}  // namespace configurator::test
