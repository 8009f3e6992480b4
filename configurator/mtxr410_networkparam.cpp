/*
 * Builds the network dialog at fixed pixel positions and carries settings between its fields and
 * the HTTP calls. Button1Click reads from the address in E_IPIni and fills the group; Button2Click
 * posts the group's contents to that same address. Saving and the group start disabled, so a read
 * has to be asked for first. Both requests run on the window's thread and block it until they end.
 */
#include "mtxr410_networkparam.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "colours.h"
#include "message_dialog.h"
#include "network_http.h"
#include "network_params.h"

namespace configurator {
namespace {

const QColor kGrey(0x8F, 0x8F, 0x8F);

// Control must have a constructor taking text and a parent. The parent owns the created widget, so
// the raw pointers kept in the dialog need no delete.
template <typename Control>
Control *control(QWidget *parent, const char *name, const char *text, QRect geometry) {
    auto *created = new Control(QString::fromUtf8(text), parent);
    created->setObjectName(name);
    created->setGeometry(geometry);
    return created;
}

QLineEdit *edit(QWidget *parent, const char *name, QRect geometry) {
    auto *created = new QLineEdit(parent);
    created->setObjectName(name);
    created->setGeometry(geometry);
    return created;
}

// The length is passed along because a string_view does not promise a terminating zero.
QString factoryIp() { return QString::fromUtf8(kFactoryDefaultIp.data(), static_cast<int>(kFactoryDefaultIp.size())); }

// The page's bytes go into the fields and back out unchanged, whatever they are: one byte
// is one character.
std::string bytesOf(const QString &text) { return text.toLatin1().toStdString(); }

// The inverse of bytesOf: byte 0xE9 becomes the character U+00E9 and goes back as 0xE9.
QString textOf(const std::string &bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

}  // namespace

// Members are initialised in the order the header declares them, so GroupBox1 must stay declared
// before the labels and edits that take it as parent. Their positions count from the group's
// corner: E_IPSec at (80, 68) in a group at (8, 42) sits at (88, 110) in the dialog.
TFNetWork::TFNetWork(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      Label1(control<QLabel>(this, "Label1", "IP da Impressora:", {8, 12, 104, 17})),
      E_IPIni(edit(this, "E_IPIni", {114, 8, 118, 25})),
      Button1(control<QPushButton>(this, "Button1", "Lêr Parâmetros", {238, 7, 102, 27})),
      Button2(control<QPushButton>(this, "Button2", "Salvar", {238, 205, 102, 27})),
      GroupBox1(control<QGroupBox>(this, "GroupBox1", "Parâmetros", {8, 42, 332, 156})),
      Label5(control<QLabel>(GroupBox1, "Label5", "MAC:", {12, 24, 64, 17})),
      L_MAC(control<QLabel>(GroupBox1, "L_MAC", "*", {80, 24, 240, 17})),
      Label6(control<QLabel>(GroupBox1, "Label6", "Printer Port:", {12, 46, 240, 17})),
      Label2(control<QLabel>(GroupBox1, "Label2", "IP:", {12, 72, 64, 17})),
      E_IPSec(edit(GroupBox1, "E_IPSec", {80, 68, 160, 25})),
      Label3(control<QLabel>(GroupBox1, "Label3", "Mask:", {12, 100, 64, 17})),
      E_Mask(edit(GroupBox1, "E_Mask", {80, 96, 160, 25})),
      Label4(control<QLabel>(GroupBox1, "Label4", "Gateway:", {12, 128, 64, 17})),
      E_Gateway(edit(GroupBox1, "E_Gateway", {80, 124, 160, 25})) {
    setObjectName("FNetWork");
    setWindowTitle(QStringLiteral("Parâmetros de Rede MTX-R410"));
    setFixedSize(kClientWidth, kClientHeight);
    desktop::setBackground(*this, kGrey);

    E_IPIni->setPlaceholderText(QStringLiteral("Ex: ") + factoryIp());
    Button2->setEnabled(false);
    GroupBox1->setEnabled(false);

    // Connecting by member pointer works without Q_OBJECT, which the class does not declare.
    connect(Button1, &QPushButton::clicked, this, &TFNetWork::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFNetWork::Button2Click);
}

void TFNetWork::showEvent(QShowEvent *event) {
    centreOnMainWindow();
    QWidget::showEvent(event);
}

// Works with frame geometry, title bar included, because move() places a window by its frame's
// top-left corner. Without a parent the dialog stays where it is.
void TFNetWork::centreOnMainWindow() {
    const QWidget *mainWindow = parentWidget();
    if (mainWindow == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(mainWindow->frameGeometry().center());
    move(frame.topLeft());
}

void TFNetWork::Button1Click() {
    // Only an empty address is stopped here; other text goes into the request as typed.
    if (E_IPIni->text().isEmpty()) {
        desktop::showMessage(this, QStringLiteral("Entre com o IP da impressora\r"
                                                  "Em caso de duvida imprima o cupom do Auto teste para obter a "
                                                  "informação\r\r"
                                                  "Observação: IP padrão da Fabrica = ") +
                                       factoryIp());
        return;
    }
    const NetworkParams params = GetNetworkParams(bytesOf(E_IPIni->text()));
    GroupBox1->setEnabled(true);
    Button2->setEnabled(true);
    L_MAC->setText(textOf(params.MAC));
    E_IPSec->setText(textOf(params.IP));
    E_Mask->setText(textOf(params.Mask));
    E_Gateway->setText(textOf(params.Gateway).toUpper());
    Label6->setText(QStringLiteral("Printer Port: 9100"));
}

void TFNetWork::Button2Click() {
    // The MAC comes from a label, not an edit, so the user cannot change it and it goes back as
    // last read.
    if (SetNetworkParams(bytesOf(E_IPIni->text()), bytesOf(L_MAC->text()), bytesOf(E_IPSec->text()), bytesOf(E_Mask->text()),
                         bytesOf(E_Gateway->text()))) {
        desktop::showMessage(this, QStringLiteral("Parâmetros aplicados com sucesso!"));
        E_IPIni->setText(E_IPSec->text());
    } else {
        desktop::showMessage(this, QStringLiteral("Falha ao enviar parâmetros."));
    }
}

}  // namespace configurator
