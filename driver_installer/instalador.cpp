/*
 * Builds the window from the tables of window_description.h and ties its accept box and two
 * buttons to their handlers. The box's state decides whether the install button is enabled, and a
 * press runs installDriver on the window's own thread, so the handler does not return until the
 * installation has ended. Success shows a dialog and closes the window; a failure shows the
 * exception's text and leaves the window open for another try.
 */
#include "instalador.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <optional>

#include "event_loop.h"
#include "installation.h"
#include "message_dialog.h"
#include "qt_window_kit.h"
#include "window_description.h"

namespace varaset {

namespace look = description;

namespace {

QColor colourOf(look::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

// Paints the shapes in list order, so a later one covers an earlier one where they overlap. Their
// coordinates count from the picture's own top left corner, and whatever reaches past the
// control's width or height is cut off.
QPixmap paintedPicture(const look::Picture &picture) {
    QPixmap pixmap(picture.control.geometry.width, picture.control.geometry.height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the painter's default pen would draw a thin black outline around each shape.
    painter.setPen(Qt::NoPen);
    for (const look::Shape &shape : picture.shapes) {
        painter.setBrush(colourOf(shape.colour));
        const QRect box(shape.box.x, shape.box.y, shape.box.width, shape.box.height);
        switch (shape.kind) {
            case look::ShapeKind::Rectangle: painter.drawRect(box); break;
            case look::ShapeKind::RoundedRectangle: painter.drawRoundedRect(box, shape.radius, shape.radius); break;
            case look::ShapeKind::Ellipse: painter.drawEllipse(box); break;
            case look::ShapeKind::Polygon: {
                QPolygon corners;
                for (const look::Point &point : shape.points) corners << QPoint(point.x, point.y);
                painter.drawPolygon(corners);
                break;
            }
        }
    }
    return pixmap;
}

}  // namespace

// Reads the text as UTF-8 and turns each CR LF pair into one LF: "a\r\nb" becomes "a\nb". A CR on
// its own stays.
QString dialogText(const std::string &text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString TForm1::terms() { return QString::fromUtf8(look::kTerms); }

TForm1::TForm1(const DriverPlatform &platform, QWidget *parent) : QWidget(parent), platform_(platform) {
    desktop::qt::applyWindow(*this, look::kForm1);
    desktop::qt::createWidgets(*this, look::kForm1);
    // The lookups find widgets that createWidgets has made, so they have to come after it.
    CB_IAgree = desktop::qt::widget<QCheckBox>(*this, look::kCB_IAgree);
    BtnInstalar = desktop::qt::widget<QPushButton>(*this, look::kBtnInstalar);
    BntCancelar = desktop::qt::widget<QPushButton>(*this, look::kBntCancelar);
    for (const look::Picture &picture : look::kPictures) {
        desktop::qt::widget<QLabel>(*this, picture.control)->setPixmap(paintedPicture(picture));
    }
    auto *memo = desktop::qt::widget<QPlainTextEdit>(*this, look::kMemo1);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // toggled reports each change of state, also one made by code, where clicked would report the
    // user's clicks alone.
    connect(CB_IAgree, &QCheckBox::toggled, this, &TForm1::CB_IAgreeClick);
    connect(BtnInstalar, &QPushButton::clicked, this, &TForm1::BtnInstalarClick);
    connect(BntCancelar, &QPushButton::clicked, this, &TForm1::BntCancelarClick);

    if (const QScreen *screen = QApplication::primaryScreen()) {
        // Subtracting half the window's size puts its middle on the middle of the free area. With
        // a free area of 1920 x 1040 at the origin and a 600 x 400 window, (959, 519) - (299, 199)
        // moves it to (660, 320).
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm1::CB_IAgreeClick() { BtnInstalar->setEnabled(CB_IAgree->isChecked()); }

void TForm1::BntCancelarClick() {
    const int answer = desktop::messageDialog(this, desktop::qt::text(look::kCancelTitle),
                                              desktop::qt::text(look::kCancelQuestion),
                                              desktop::MessageType::Confirmation, desktop::Yes | desktop::No,
                                              desktop::mrNo);
    if (answer == desktop::mrYes) close();
}

void TForm1::BtnInstalarClick() {
    std::optional<std::string> failure;
    {
        desktop::BusyCursor busy;
        // Disabled before pending events are handled: a second click already waiting in the queue
        // would otherwise start another installation inside this one.
        BtnInstalar->setEnabled(false);
        desktop::processPendingMessages();
        // An exception must not leave a slot, since Qt does not support throwing through its
        // signal delivery; the text is kept for the dialog below.
        try {
            installDriver(platform_);
        } catch (const std::exception &error) {
            failure = error.what();
        }
    }
    // The dialogs come with the normal cursor back: the work is over when they show.
    if (!failure) {
        desktop::messageDialog(this, desktop::qt::text(look::kSuccessTitle), dialogText(successText()),
                               desktop::MessageType::Information, desktop::Ok, desktop::mrOk);
        BtnInstalar->setEnabled(true);
        close();
        return;
    }
    desktop::messageDialog(this, desktop::qt::text(look::kFailureTitle), dialogText(*failure),
                           desktop::MessageType::Error, desktop::Ok, desktop::mrOk);
    // A retry goes through all checks and steps from the start, as nothing is remembered of the
    // failed attempt.
    BtnInstalar->setEnabled(true);
}

}  // namespace varaset
