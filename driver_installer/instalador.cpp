/*
 * Builds the fixed-size installer window and runs the installation from it. Ticking the acceptance
 * box enables the install button, whose click calls installDriver on the GUI thread and turns the
 * outcome into a success or an error dialog. Success closes the window; a failure leaves it open
 * with the button enabled for another try. Texts that come from the installation pass through
 * dialogText first, and both pictures are painted in code.
 */
#include "instalador.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <optional>

#include "event_loop.h"
#include "installation.h"
#include "message_dialog.h"

namespace varaset {

namespace {

// The artwork: the printer with a receipt coming out, and the receipt's torn edge.
QPixmap printerPicture() {
    QPixmap picture(120, 120);
    // A new QPixmap holds undefined pixels, so the area around the drawing must be cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xF5, 0xF0));
    painter.drawRect(34, 8, 52, 50);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    for (int y = 16; y < 52; y += 8) painter.drawRect(40, y, 40, 3);
    // The body is painted after the paper: it starts at y = 50 and covers the last rows of the
    // sheet, which reaches y = 58, so the receipt seems to come out of the printer.
    painter.setBrush(QColor(0x2B, 0x3A, 0x4A));
    painter.drawRoundedRect(10, 50, 100, 58, 10, 10);
    painter.setBrush(QColor(0x10, 0x10, 0x10));
    painter.drawRect(28, 56, 64, 5);
    painter.setBrush(QColor(0x3C, 0xC8, 0x5A));
    painter.drawEllipse(92, 90, 8, 8);
    return picture;
}

QPixmap receiptPicture() {
    QPixmap picture(120, 170);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xF5, 0xF0));
    QPolygon paper;
    paper << QPoint(20, 0) << QPoint(100, 0);
    // Walks the lower edge from right to left. As x goes 100, 92, 84 ... 20, x / 8 falls 12, 11,
    // 10 ... 2, so y alternates between 160 and 168 and forms the teeth. The last point is (20,
    // 160), and drawPolygon closes the outline back up to (20, 0).
    for (int x = 100; x >= 20; x -= 8) paper << QPoint(x, 160 + ((x / 8) % 2) * 8);
    painter.drawPolygon(paper);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    // y % 24 is 14 at y = 14 and 2 at y = 26, so text lines of 40 and 60 pixels take turns.
    for (int y = 14; y < 110; y += 12) painter.drawRect(30, y, y % 24 == 2 ? 60 : 40, 4);
    // Barcode strokes 4 pixels apart: x % 8 is 6 at x = 30 and 2 at x = 34, so widths of 1 and 2
    // alternate.
    for (int x = 30; x < 90; x += 4) painter.drawRect(x, 122, x % 8 == 2 ? 2 : 1, 24);
    return picture;
}

}  // namespace

// Only the CR LF pair is replaced; a lone CR or LF passes through unchanged. The input is read as
// UTF-8.
QString dialogText(const std::string &text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString TForm1::terms() {
    return QStringLiteral(
        "TERMOS DE INSTALAÇÃO DO DRIVER DA IMPRESSORA MTX-R410\n"
        "\n"
        "1. Este programa instala no computador o driver da impressora térmica de recibos "
        "MTX-R410: a regra que dá acesso à impressora pela USB, o filtro de impressão e o "
        "arquivo de descrição da impressora (PPD) para o sistema de impressão CUPS, e uma fila "
        "de impressão chamada \"Vorn Printer MTX-R410\".\n"
        "\n"
        "2. A instalação altera a configuração do sistema e precisa de permissão de "
        "administrador. Os arquivos são copiados para as pastas do sistema de impressão e "
        "permanecem instalados até que sejam removidos.\n"
        "\n"
        "3. Se não houver outra impressora padrão, a MTX-R410 passa a ser a impressora padrão "
        "do computador.\n"
        "\n"
        "4. O driver é fornecido como está, para uso com a impressora MTX-R410. O fabricante "
        "não se responsabiliza por perdas decorrentes do uso do driver com outros "
        "equipamentos ou de sua modificação.\n"
        "\n"
        "5. Ao marcar \"Eu Aceito\" e clicar em \"Instalar\", você declara que leu e aceita "
        "estes termos.\n");
}

// Only a reference to the platform is kept, so it must outlive the window. Members are initialised
// in the order the class declares them, and GroupBox1 has to stay ahead of Memo1, which takes it
// as its parent. Qt's parent ownership deletes the widgets along with the window.
TForm1::TForm1(const DriverPlatform &platform, QWidget *parent)
    : QWidget(parent),
      platform_(platform),
      GroupBox1(new QGroupBox(QStringLiteral("Termos de Instalação do Driver"), this)),
      Memo1(new QPlainTextEdit(GroupBox1)),
      CB_IAgree(new QCheckBox(QStringLiteral("Eu Aceito"), this)),
      Label1(new QLabel(QStringLiteral("Se o Cabo USB estiver conectado, Ligue a impressora."), this)),
      BtnInstalar(new QPushButton(QStringLiteral("Instalar"), this)),
      BntCancelar(new QPushButton(QStringLiteral("Cancelar"), this)),
      Image1(new QLabel(this)),
      Image2(new QLabel(this)) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Instalador  - Driver MTX-R410"));
    setFixedSize(677, 454);

    Image1->setObjectName("Image1");
    Image1->setGeometry(16, 16, 120, 120);
    Image1->setPixmap(printerPicture());
    Image2->setObjectName("Image2");
    Image2->setGeometry(16, 150, 120, 170);
    Image2->setPixmap(receiptPicture());

    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(152, 8, 509, 330);
    Memo1->setObjectName("Memo1");
    // Relative to GroupBox1, not to the window: 10 + 489 and 26 + 294 leave a margin of 10 at the
    // right and bottom of its 509 by 330.
    Memo1->setGeometry(10, 26, 489, 294);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setPlainText(terms());

    CB_IAgree->setObjectName("CB_IAgree");
    CB_IAgree->setGeometry(162, 346, 200, 24);
    CB_IAgree->setChecked(false);
    // The toggled signal also fires when code changes the box, so the button follows its state
    // however it changes.
    connect(CB_IAgree, &QCheckBox::toggled, this, &TForm1::CB_IAgreeClick);

    Label1->setObjectName("Label1");
    Label1->setGeometry(162, 374, 499, 20);

    QFont bold = font();
    bold.setBold(true);
    BtnInstalar->setObjectName("BtnInstalar");
    BtnInstalar->setGeometry(441, 404, 104, 34);
    BtnInstalar->setFont(bold);
    // Matches the unticked box: no toggled signal has been sent yet that would set the button's
    // state.
    BtnInstalar->setEnabled(false);
    connect(BtnInstalar, &QPushButton::clicked, this, &TForm1::BtnInstalarClick);
    BntCancelar->setObjectName("BntCancelar");
    BntCancelar->setGeometry(557, 404, 104, 34);
    BntCancelar->setFont(bold);
    connect(BntCancelar, &QPushButton::clicked, this, &TForm1::BntCancelarClick);

    // There may be no primary screen, and then the window system places the window. On a 1920 by
    // 1080 area at the origin the centres are (959, 539) and (338, 226), which puts the corner at
    // (621, 313).
    if (const QScreen *screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm1::CB_IAgreeClick() { BtnInstalar->setEnabled(CB_IAgree->isChecked()); }

// Only an explicit yes closes the window; every other answer leaves it as it was.
void TForm1::BntCancelarClick() {
    const int answer = desktop::messageDialog(this, QStringLiteral("Varaset"),
                                              QStringLiteral("Você tem certeza que deseja cancelar a instalação?"),
                                              desktop::MessageType::Confirmation, desktop::Yes | desktop::No,
                                              desktop::mrNo);
    if (answer == desktop::mrYes) close();
}

// The installation blocks this handler until it ends. The failure text is declared outside the
// inner block because it must outlast the busy cursor, and its presence alone tells failure from
// success.
void TForm1::BtnInstalarClick() {
    std::optional<std::string> failure;
    {
        desktop::BusyCursor busy;
        BtnInstalar->setEnabled(false);
        // Must come after the button is disabled and before the blocking call, as the window
        // cannot repaint while installDriver runs.
        desktop::processPendingMessages();
        try {
            installDriver(platform_);
        } catch (const std::exception &error) {
            failure = error.what();
        }
    }
    // The dialogs come with the normal cursor back: the work is over when they show.
    if (!failure) {
        desktop::messageDialog(this, QStringLiteral("Instalação Concluída"), dialogText(successText()),
                               desktop::MessageType::Information, desktop::Ok, desktop::mrOk);
        BtnInstalar->setEnabled(true);
        close();
        return;
    }
    desktop::messageDialog(this, QStringLiteral("Erro na Instalação"), dialogText(*failure),
                           desktop::MessageType::Error, desktop::Ok, desktop::mrOk);
    // The terms are still accepted, so the user can correct the cause and click again.
    BtnInstalar->setEnabled(true);
}

}  // namespace varaset
