/*
 * Lets the user test a thermal printer and save it as the default, from three tabs: one by network
 * address and two that list printers found or paired. The tabs share one protocol and one paper
 * size, held in _protocolo and _paperSize; redraw copies them to the combo boxes of the tabs and
 * rebuilds the printer lists. Buttons launch coroutines that build a printer record from this
 * state and either print a sample or hand the record to _definirPadrao. Failures are gathered as
 * text inside the try block and shown after it, because C++ does not allow co_await in a catch
 * handler.
 */
#include "widgets/definir_impressora_padrao.h"

#include "platform/permissions.h"
#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/printer_service.h"
#include "services/thermal_printer_service.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QBuffer>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(16);
    label->setFont(f);
    return label;
}

// A tab's page: a scrolled column under its heading, filled by fill and closed by a stretch.
QWidget *paginaRolavel(const QString &titulo, const std::function<void(QWidget *, QVBoxLayout *)> &fill)
{
    // Made without a parent: the tab widget takes it over when the page is added.
    auto *scroll = new QScrollArea();
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget();
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(titulo, page));
    fill(page, v);
    v->addStretch();
    // Set after the page has its layout, as QScrollArea requires; the area then owns the page.
    scroll->setWidget(page);
    return scroll;
}

// Logs the failure and shows it, when there is one; true when there was.
QCoro::Task<bool> mostrouFalha(QWidget *context, QString falha)
{
    // An empty text means success, so callers can pass their collected failure straight on,
    // whether or not something went wrong.
    if (falha.isEmpty())
        co_return false;
    qDebug().noquote() << falha;
    co_await showErrorModal(context, falha);
    co_return true;
}

// Three states: a printer whose connection is unknown reads "null", not "false".
QString comoTexto(const std::optional<bool> &flag)
{
    if (!flag)
        return QStringLiteral("null");
    return *flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The record a listed printer is saved and test-printed as. A USB printer needs the
// spooler's identification and its name, any other printer its name: without them the
// record could not find the printer again.
std::shared_ptr<Impressora> registroDe(const PrinterData &p, ProtocoloImpressora protocolo, PaperSize papel)
{
    // Anything that is not USB goes on as Bluetooth. The exceptions are meant for the caller's try
    // block, which turns them into a message.
    if (p.connectionType == ConnectionTypeImpressora::usb) {
        if (p.vendorId.isEmpty() || p.productId.isEmpty() || p.name.isEmpty())
            throw AppError(QStringLiteral("A impressora USB não informou fabricante, produto ou nome"));
        return std::make_shared<UsbImpressora>(protocolo, papel, p.vendorId, p.productId, p.name, p.address);
    }
    if (p.name.isEmpty())
        throw AppError(QStringLiteral("A impressora Bluetooth não informou o nome"));
    return std::make_shared<BluetoothImpressora>(protocolo, papel, p.address, p.name);
}

// The service is taken by reference, so the caller must keep it alive until this has finished; the
// callers do so by awaiting it with the service in their own frame.
QCoro::Task<> imprimirAmostra(PrinterService &service)
{
    // A printer that did not answer is told at once: printing would try to reach it again
    // and keep the user waiting a second time-out for the same failure.
    const bool conectado = co_await service.connect();
    if (!conectado)
        throw AppError(QStringLiteral("Não foi possível conectar à impressora."));
    co_await service.printBase64Pdf(DefinirImpressoraPadrao::amostraReciboBase64());
    co_await service.disconnect();
}

} // namespace

namespace {
QCoro::Task<> abrir(DefinirImpressoraPadrao *dialog) { co_await ModalDialog::openAndWait(dialog); }
} // namespace

void DefinirImpressoraPadrao::show(QWidget *context)
{
    // Returns to the caller at once; the launched coroutine is what waits for the sheet to close.
    launch(abrir(new DefinirImpressoraPadrao(context)));
}

DefinirImpressoraPadrao::DefinirImpressoraPadrao(QWidget *context)
    : ModalDialog(context, true, QStringLiteral("Configurações de impressão"), Look::card, 16),
      _thermalPrinter(ThermalPrinterService::instance())
{
    setObjectName(QStringLiteral("definirImpressoraPadrao"));
    // A bottom sheet: the card spans the width, hugs the bottom and may take the full height.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        // Depends on the order in which ModalDialog lays itself out: the last item, below the
        // card's row, is taken off so that the card reaches the bottom edge. takeAt hands the item
        // over, hence the delete. The count is read anew below, so the row that holds the card is
        // then the last item. A change to that layout needs a change here.
        delete outer->takeAt(outer->count() - 1);
        outer->setContentsMargins(0, 24, 0, 0);
        if (auto *row = qobject_cast<QBoxLayout *>(outer->itemAt(outer->count() - 1)->layout()))
            row->setStretchFactor(card(), 1);
    }
    // Lifts the width limit; together with the stretch factor above, the card can fill the row.
    card()->setMaximumWidth(QWIDGETSIZE_MAX);
    card()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *fechar = new QToolButton(card());
    fechar->setObjectName(QStringLiteral("fecharImpressao"));
    fechar->setIcon(Icons::fechar(Qt::black));
    fechar->setIconSize(QSize(22, 22));
    fechar->setAccessibleName(QStringLiteral("Fechar"));
    fechar->setToolTip(QStringLiteral("Fechar"));
    fechar->setFixedSize(44, 44);
    fechar->setCursor(Qt::PointingHandCursor);
    // The radius is half of the fixed 44 pixels, which makes the button a circle.
    fechar->setStyleSheet(QStringLiteral("QToolButton { background: #E53935; border: none; border-radius: 22px; }"));
    connect(fechar, &QToolButton::clicked, this, [this] { finish(Dismissed); });
    titleRow()->addWidget(fechar, 0, Qt::AlignVCenter);

    _tabs = new QTabWidget(card());
    _tabs->setObjectName(QStringLiteral("abasImpressao"));
    const QColor corIcone = palette().color(QPalette::WindowText);
    // Building the pages also registers their combo boxes and creates _usbList and _blueList,
    // which redraw works on.
    _tabs->addTab(networkPage(), Icons::icon(Icons::wifi, corIcone), QStringLiteral("Wi-fi"));
    _tabs->addTab(usbBluePage(), Icons::icon(Icons::usb, corIcone), QStringLiteral("USB/Bluetooth"));
    _tabs->addTab(bluePage(), Icons::icon(Icons::usb, corIcone), QStringLiteral("Bluetooth"));
    _tabs->setCurrentIndex(0);
    _tabs->setMinimumHeight(460);
    contentLayout()->addWidget(_tabs);

    // Closing the sheet ends the subscription; a search under way goes on ("Stop Scan" ends it).
    connect(this, &QDialog::finished, this, [this] { cancelSubscription(); });
    // Comes after the pages exist, so that their combo boxes show the starting protocol and paper
    // size instead of their first entries.
    redraw();
}

// Covers a sheet destroyed without having finished; after a normal close the subscription is
// already empty and nothing happens.
DefinirImpressoraPadrao::~DefinirImpressoraPadrao() { cancelSubscription(); }

void DefinirImpressoraPadrao::cancelSubscription()
{
    if (_subscription)
        QObject::disconnect(_subscription);
    // Emptied so that a further call finds nothing to disconnect. The start of a scan, closing and
    // destruction all call this.
    _subscription = {};
}

std::shared_ptr<WifiImpressora> DefinirImpressoraPadrao::networkPrinter() const
{
    // toInt reports failure for an empty or non-numeric text, and the port becomes 9100: "" and
    // "abc" give 9100, while "9101" stays 9101.
    bool ok = false;
    int porta = _porta.toInt(&ok);
    if (!ok)
        porta = 9100;
    return std::make_shared<WifiImpressora>(_protocolo, _paperSize, _ip, porta);
}

// Runs once for each tab, so there are three pairs of combo boxes under the same object names.
// They edit the same two members, and adding them to the lists at the end is what lets redraw keep
// the pairs in step.
QWidget *DefinirImpressoraPadrao::configImpressao()
{
    auto *block = new QWidget();
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 8, 0, 0);
    v->addWidget(heading(QStringLiteral("CONFIGURACAO DE IMPRESSAO"), block));

    auto *protocolo = new QComboBox(block);
    protocolo->setObjectName(QStringLiteral("protocolo"));
    protocolo->setAccessibleName(QStringLiteral("Protocolo"));
    // The position of an entry matters as well as its data: redraw selects by index, with zpl at 0
    // and escpos at 1.
    protocolo->addItem(QStringLiteral("zpl"), int(ProtocoloImpressora::zpl));
    protocolo->addItem(QStringLiteral("escpos"), int(ProtocoloImpressora::escpos));
    auto *papel = new QComboBox(block);
    papel->setObjectName(QStringLiteral("tamanhoPapel"));
    papel->setAccessibleName(QStringLiteral("Tamanho Papel"));
    // The data is the paper size as it is stored, and it runs against the index: 80mm is index 0
    // with value 3, 58mm is index 2 with value 1. Reordering these entries means changing the
    // mapping in redraw.
    papel->addItem(QStringLiteral("80mm"), 3);
    papel->addItem(QStringLiteral("72mm"), 2);
    papel->addItem(QStringLiteral("58mm"), 1);
    v->addWidget(new QLabel(QStringLiteral("Protocolo"), block));
    v->addWidget(protocolo);
    v->addWidget(new QLabel(QStringLiteral("Tamanho Papel"), block));
    v->addWidget(papel);
    auto *divisor = new QFrame(block);
    divisor->setFrameShape(QFrame::HLine);
    v->addWidget(divisor);

    // activated is emitted for a choice by the user and not for setCurrentIndex, so the redraw
    // called here does not come back into this handler.
    connect(protocolo, &QComboBox::activated, this, [this, protocolo](int index) {
        const QVariant value = protocolo->itemData(index);
        _protocolo = value.isValid() ? ProtocoloImpressora(value.toInt()) : ProtocoloImpressora::escpos;
        redraw();
    });
    connect(papel, &QComboBox::activated, this, [this, papel](int index) {
        const QVariant value = papel->itemData(index);
        _paperSize = value.isValid() ? value.toInt() : 3;
        redraw();
    });
    _protocoloBoxes.append(protocolo);
    _papelBoxes.append(papel);
    return block;
}

QWidget *DefinirImpressoraPadrao::networkPage()
{
    return paginaRolavel(QStringLiteral("NETWORK"), [this](QWidget *page, QVBoxLayout *v) {
        // The field starts from the member and writes each edit back to it. networkPrinter reads
        // the members and never the fields, so what was typed last is what gets tested or saved.
        auto *ip = new QLineEdit(_ip, page);
        ip->setObjectName(QStringLiteral("ip"));
        ip->setPlaceholderText(QStringLiteral("Enter IP Address"));
        ip->setAccessibleName(QStringLiteral("Enter IP Address"));
        connect(ip, &QLineEdit::textChanged, this, [this](const QString &t) { _ip = t; });
        auto *porta = new QLineEdit(_porta, page);
        porta->setObjectName(QStringLiteral("porta"));
        porta->setPlaceholderText(QStringLiteral("Enter Port"));
        porta->setAccessibleName(QStringLiteral("Enter Port"));
        // A hint for on-screen keyboards; a physical keyboard can still type letters, which
        // networkPrinter answers with its default port.
        porta->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(porta, &QLineEdit::textChanged, this, [this](const QString &t) { _porta = t; });
        v->addWidget(new QLabel(QStringLiteral("Enter IP Address"), page));
        v->addWidget(ip);
        v->addWidget(new QLabel(QStringLiteral("Enter Port"), page));
        v->addWidget(porta);

        auto *testar = new QPushButton(QStringLiteral("Test network printer"), page);
        connect(testar, &QPushButton::clicked, this, [this] { launch(_testNetwork()); });
        v->addWidget(testar);
        v->addWidget(configImpressao());

        auto *salvar = new QPushButton(Icons::icon(Icons::save, Qt::black), QStringLiteral("Salvar"), page);
        salvar->setObjectName(QStringLiteral("salvarRede"));
        salvar->setStyleSheet(QStringLiteral("QPushButton { background: #4CAF50; color: black; border: none;"
                                             " border-radius: 6px; min-height: 40px; font-weight: 600; }"));
        connect(salvar, &QPushButton::clicked, this, [this] { launch(_salvarNetwork()); });
        v->addWidget(salvar);
    });
}

QWidget *DefinirImpressoraPadrao::usbBluePage()
{
    return paginaRolavel(QStringLiteral("USB/BLE"), [this](QWidget *page, QVBoxLayout *v) {
        auto *botoes = new QHBoxLayout();
        auto *buscar = new QPushButton(QStringLiteral("Get Printers"), page);
        buscar->setObjectName(QStringLiteral("getPrintersUsb"));
        auto *parar = new QPushButton(QStringLiteral("Stop Scan"), page);
        connect(buscar, &QPushButton::clicked, this, [this] { launch(startScanEscPos()); });
        connect(parar, &QPushButton::clicked, this, [this] { stopScanEscPos(); });
        botoes->addWidget(buscar);
        botoes->addWidget(parar);
        v->addLayout(botoes);
        // Added to the page while still empty, because redraw asks the layout for its parent
        // widget when it makes the cards.
        _usbList = new QVBoxLayout();
        v->addLayout(_usbList);
        v->addWidget(configImpressao());
    });
}

QWidget *DefinirImpressoraPadrao::bluePage()
{
    return paginaRolavel(QStringLiteral("Bluetooth"), [this](QWidget *page, QVBoxLayout *v) {
        auto *buscar = new QPushButton(QStringLiteral("Get Printers"), page);
        buscar->setObjectName(QStringLiteral("getPrintersBluetooth"));
        // This tab reads the devices already paired with the system, once per press; it has no
        // running search and so no stop button.
        connect(buscar, &QPushButton::clicked, this, [this] { launch(startScanEscPosBluetooth()); });
        v->addWidget(buscar);
        _blueList = new QVBoxLayout();
        v->addLayout(_blueList);
        v->addWidget(configImpressao());
    });
}

QWidget *DefinirImpressoraPadrao::printerCard(const PrinterData &printer, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("printerCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(card);
    // The substitute name is for display. The record and the confirmation question use
    // printer.name as it came.
    const QString nome = printer.name.isEmpty() ? QStringLiteral("No Name") : printer.name;

    auto *salvar = new QToolButton(card);
    salvar->setObjectName(QStringLiteral("salvarImpressora"));
    salvar->setIcon(Icons::icon(Icons::save, palette().color(QPalette::WindowText)));
    // The cards carry identical icons; the printer's name is what tells one button from another
    // for a screen reader.
    salvar->setAccessibleName(QStringLiteral("Definir como padrão: ") + nome);
    salvar->setToolTip(salvar->accessibleName());
    // The printer is captured by value, since the lists it came from are replaced when new results
    // arrive.
    connect(salvar, &QToolButton::clicked, this, [this, printer] { launch(_salvarPrinter(printer)); });

    auto *textos = new QVBoxLayout();
    auto *titulo = new QLabel(nome, card);
    titulo->setObjectName(QStringLiteral("printerName"));
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    auto *sub = new QLabel(QStringLiteral("Connected: ") + comoTexto(printer.isConnected), card);
    sub->setObjectName(QStringLiteral("printerConnected"));
    textos->addWidget(titulo);
    textos->addWidget(sub);

    auto *imprimir = new QToolButton(card);
    imprimir->setObjectName(QStringLiteral("imprimirTeste"));
    imprimir->setIcon(Icons::icon(Icons::printer, palette().color(QPalette::WindowText)));
    imprimir->setAccessibleName(QStringLiteral("Imprimir teste: ") + nome);
    imprimir->setToolTip(imprimir->accessibleName());
    connect(imprimir, &QToolButton::clicked, this, [this, printer] { launch(_handlePrint(printer)); });

    h->addWidget(salvar);
    h->addLayout(textos, 1);
    h->addWidget(imprimir);
    return card;
}

void DefinirImpressoraPadrao::redraw()
{
    // Turns the stored values into combo box positions. A paper size of 1 gives index 2 (58mm), 2
    // gives index 1 (72mm), and 3 or any other value gives index 0 (80mm).
    const int protocoloIndex = _protocolo == ProtocoloImpressora::zpl ? 0 : 1;
    const int papelIndex = _paperSize == 1 ? 2 : _paperSize == 2 ? 1 : 0;
    for (auto *box : _protocoloBoxes)
        box->setCurrentIndex(protocoloIndex);
    for (auto *box : _papelBoxes)
        box->setCurrentIndex(papelIndex);

    // Empties a list and makes its cards anew from the current data; nothing is carried over from
    // the old cards.
    const auto fill = [this](QVBoxLayout *list, const QList<PrinterData> &printers) {
        if (!list)
            return;
        while (auto *item = list->takeAt(0)) {
            // takeAt leaves both the item and its widget to this loop. The item can go at once,
            // but the card waits for the event loop, so that it is not destroyed in the middle of
            // one of its own events.
            if (auto *w = item->widget())
                w->deleteLater();
            delete item;
        }
        auto *parent = list->parentWidget();
        for (const auto &p : printers)
            list->addWidget(printerCard(p, parent));
    };
    fill(_usbList, _usbPrinters);
    fill(_blueList, _pairedDevices);
}

QCoro::Task<> DefinirImpressoraPadrao::startScanEscPos()
{
    // Ends the previous subscription before the search, so that its results no longer change the
    // list while this one starts.
    cancelSubscription();
    // The sheet may be gone when an awaited call returns. Members are used after such a wait only
    // once this pointer has been checked.
    QPointer<DefinirImpressoraPadrao> self(this);
    QString falha;
    try {
        const QList<ConnectionTypeImpressora> tipos{ConnectionTypeImpressora::usb};
        co_await _thermalPrinter.getPrinters(tipos);
    } catch (const AppError &e) {
        falha = e.textForm();
    }
    if (!self)
        co_return;
    // After an error message the method returns without using the sheet again. Without a failure
    // there was no dialog to wait for, so the sheet checked above is still there.
    const bool mostrou = co_await mostrouFalha(this, falha);
    if (mostrou)
        co_return;
    cancelSubscription(); // a second press may have subscribed meanwhile
    // A named local: g++ 12 destroys a lambda temporary in a coroutine's call expression twice.
    std::function<void(const QList<PrinterData> &)> receber = [this](const QList<PrinterData> &printers) {
        // Printers without a name are left out: registroDe would refuse them when saving. Each
        // report replaces the whole list instead of adding to it.
        QList<PrinterData> comNome;
        for (const auto &p : printers)
            if (!p.name.isEmpty())
                comNome.append(p);
        _usbPrinters = comNome;
        redraw();
    };
    _subscription = _thermalPrinter.subscribe(this, std::move(receber));
}

// Stops the search in the shared service but keeps the subscription and the cards already listed.
void DefinirImpressoraPadrao::stopScanEscPos() { _thermalPrinter.stopScan(); }

QCoro::Task<> DefinirImpressoraPadrao::startScanEscPosBluetooth()
{
    QPointer<DefinirImpressoraPadrao> self(this);
    QString falha;
    bool permitido = false;
    QList<BluetoothDevice> devices;
    try {
        // Asked for before the devices are read; a refusal is not an exception, so it gets its own
        // message further down.
        const QList<Permission> permissoes{Permission::bluetoothScan, Permission::bluetoothConnect};
        permitido = co_await PermissionService::requestAll(permissoes);
        // Checks the sheet too, because _bluetoothClassic is its member and the permission request
        // may have outlasted it.
        if (permitido && self)
            devices = co_await _bluetoothClassic.getPairedDevices();
    } catch (const AppError &e) {
        falha = e.textForm();
    }
    if (!self)
        co_return;
    const bool mostrou = co_await mostrouFalha(this, falha);
    if (mostrou)
        co_return;
    if (!permitido) {
        // Decomposed accent, as this system has always written it.
        co_await showErrorModal(this, QStringLiteral("Permissa\u0303o negada"));
        co_return;
    }
    QList<PrinterData> paired;
    // Unlike the USB search, this keeps devices without a name. Such a card shows "No Name", and
    // trying to save it ends in registroDe's Bluetooth message.
    for (const auto &d : devices) {
        PrinterData p;
        p.address = d.address;
        p.name = d.name;
        p.connectionType = ConnectionTypeImpressora::bluetooth;
        paired.append(p);
    }
    _pairedDevices = paired;
    redraw();
}

QCoro::Task<> DefinirImpressoraPadrao::_testNetwork()
{
    QPointer<DefinirImpressoraPadrao> self(this);
    QString falha;
    try {
        // A copy of the fields at the moment of the press; editing them during the test does not
        // change the printer being tested.
        const auto printer = networkPrinter();
        // Owned by this coroutine's frame, so the test can run to its end even if the sheet is
        // closed meanwhile. What is not escpos is treated as ZPL.
        std::unique_ptr<PrinterService> service;
        if (_protocolo == ProtocoloImpressora::escpos)
            service = std::make_unique<WifiEscPosPrinterService>(printer);
        else
            service = std::make_unique<WifiZplPrinterService>(printer);
        co_await imprimirAmostra(*service);
    } catch (const AppError &e) {
        falha = e.textForm();
    }
    // With the sheet gone there is nothing to show the message over, and the failure is dropped.
    if (self && !falha.isEmpty())
        co_await showErrorModal(this, falha);
}

QCoro::Task<> DefinirImpressoraPadrao::_salvarNetwork()
{
    QPointer<DefinirImpressoraPadrao> self(this);
    const bool sim = co_await askConfirm(this, QStringLiteral("Deseja salvar essa impressora como padrao?"));
    if (!self || !sim)
        co_return;
    // The record is built after the confirmation, from the fields as they stand then.
    co_await _definirPadrao(networkPrinter());
}

// Takes the printer by value: the card that launched this can be replaced while the question is
// open.
QCoro::Task<> DefinirImpressoraPadrao::_salvarPrinter(PrinterData printer)
{
    QPointer<DefinirImpressoraPadrao> self(this);
    const QString pergunta = QStringLiteral("Deseja definir a impressora ") + printer.name + QStringLiteral(" como padrao?");
    const bool sim = co_await askConfirm(this, pergunta);
    if (!self || !sim)
        co_return;
    std::shared_ptr<Impressora> registro;
    QString falha;
    try {
        // The listed printer knows nothing of protocol or paper; both come from the sheet's shared
        // choice, read after the user has agreed.
        registro = registroDe(printer, _protocolo, _paperSize);
    } catch (const AppError &e) {
        falha = e.textForm();
    }
    // An incomplete record stops here, so the default printer in the settings stays as it was.
    if (!falha.isEmpty()) {
        co_await showErrorModal(this, falha);
        co_return;
    }
    co_await _definirPadrao(std::move(registro));
}

QCoro::Task<> DefinirImpressoraPadrao::_definirPadrao(std::shared_ptr<Impressora> impressora)
{
    // Said to be the default only once the settings keep it: otherwise it would be gone at the
    // next start.
    QPointer<DefinirImpressoraPadrao> self(this);
    QString falha;
    try {
        // Both ways of saving, by network address and from a card, end here, so the rules for
        // success and failure are in one place.
        co_await AppController::instance().definirImpressoraTermicaPadrao(std::move(impressora));
    } catch (const AppError &e) {
        falha = QStringLiteral("Não foi possível salvar a impressora padrão: ") + e.textForm();
    } catch (const std::exception &e) {
        falha = QStringLiteral("Não foi possível salvar a impressora padrão: Exception: ") + errorText(e);
    }
    if (!self)
        co_return;
    // The sheet is checked again after this, since it can be closed while the error message is
    // open.
    const bool mostrou = co_await mostrouFalha(this, falha);
    if (mostrou || !self)
        co_return;
    showSuccessModal(this, QStringLiteral("Impressora Padra\u0303o Definida")); // decomposed accent, kept
}

// Prints the sample on a listed printer with the sheet's current protocol and paper size. The
// connection type and the protocol together select one of four services.
QCoro::Task<> DefinirImpressoraPadrao::_handlePrint(PrinterData printer)
{
    QPointer<DefinirImpressoraPadrao> self(this);
    QString falha;
    try {
        const QString amostra = amostraReciboBase64();
        if (printer.connectionType == ConnectionTypeImpressora::usb) {
            // Built directly and not through registroDe, so a test does not require the
            // identification that saving does.
            auto registro = std::make_shared<UsbImpressora>(_protocolo, _paperSize, printer.vendorId, printer.productId,
                                                            printer.name, printer.address);
            std::unique_ptr<PrinterService> service;
            if (_protocolo == ProtocoloImpressora::escpos)
                service = std::make_unique<UsbEscPosPrinterService>(registro);
            else
                service = std::make_unique<UsbZplPrinterService>(registro);
            co_await imprimirAmostra(*service);
        } else if (printer.connectionType == ConnectionTypeImpressora::bluetooth) {
            auto registro = std::make_shared<BluetoothImpressora>(_protocolo, _paperSize, printer.address, printer.name);
            if (_protocolo == ProtocoloImpressora::escpos) {
                BluetoothEscPosPrinterService service(registro);
                const bool conectado = co_await service.connect();
                if (conectado)
                    co_await service.printBase64Pdf(amostra);
                co_await service.disconnect();
            } else {
                BluetoothZplPrinterService service(registro);
                // A connection failure is caught here and shown on its own. conectado then stays
                // false, which skips the printing, and the outer falha stays empty, so the user
                // gets one message and not two.
                bool conectado = false;
                QString falhaConexao;
                try {
                    conectado = co_await service.connect();
                } catch (const AppError &e) {
                    falhaConexao = e.textForm();
                }
                if (!falhaConexao.isEmpty() && self)
                    co_await showErrorModal(this, falhaConexao);
                if (conectado) {
                    co_await service.printBase64Pdf(amostra);
                    co_await service.disconnect();
                }
            }
        }
    } catch (const AppError &e) {
        falha = e.textForm();
    }
    if (self && !falha.isEmpty())
        co_await showErrorModal(this, falha);
}

QString DefinirImpressoraPadrao::amostraReciboBase64()
{
    // The lambda runs at the first call and the result is kept for the rest of the program, so
    // later tests reuse the same document.
    static const QString base64 = [] {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            // This inner block matters: at its end the painter and then the writer are destroyed,
            // which completes the PDF in the buffer. Encoding pdf before that would give a
            // truncated document.
            QPdfWriter writer(&buffer);
            // Sets the unit of all the coordinates below: 80 mm / 25.4 × 203 is about 639 dots
            // across the page. It has to come before writer.width() is read.
            writer.setResolution(203);
            writer.setPageLayout(QPageLayout(QPageSize(QSizeF(80, 102.7), QPageSize::Millimeter), QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
            writer.setCreator(QStringLiteral("TARVICO"));
            writer.setTitle(QStringLiteral("Teste de impressão"));
            QPainter p(&writer);
            const int w = writer.width();
            const int margem = 24;
            int y = 30;
            QFont titulo(QStringLiteral("DejaVu Sans"));
            titulo.setPixelSize(34);
            titulo.setBold(true);
            QFont texto(QStringLiteral("DejaVu Sans Mono"));
            texto.setPixelSize(22);
            p.setPen(Qt::black);
            // Draws one line of text between the margins and moves y below it, so the calls
            // further down simply follow the order on paper. y is captured by reference and shared
            // with regua.
            const auto linha = [&](const QString &t, const QFont &font, Qt::Alignment a = Qt::AlignLeft) {
                p.setFont(font);
                // Measured for the writer and not for the screen, so that the line height fits the
                // page's resolution.
                const int h = QFontMetrics(font, &writer).height();
                p.drawText(QRect(margem, y, w - 2 * margem, h), a | Qt::AlignVCenter, t);
                y += h + 6;
            };
            const auto regua = [&] {
                // The rule lies 4 dots below y and the next line starts 14 below: from y = 100 it
                // is drawn at 104 and the text goes on at 114.
                p.drawLine(margem, y + 4, w - margem, y + 4);
                y += 14;
            };
            linha(QStringLiteral("TARVICO"), titulo, Qt::AlignHCenter);
            linha(QStringLiteral("TESTE DE IMPRESSÃO"), texto, Qt::AlignHCenter);
            regua();
            // The columns are lined up with spaces, which works because texto is a fixed-width
            // font; keep the spacing when changing a row.
            linha(QStringLiteral("Item              Qtd    Valor"), texto);
            linha(QStringLiteral("Produto A           1    10,00"), texto);
            linha(QStringLiteral("Produto B           2    25,50"), texto);
            linha(QStringLiteral("Serviço C           1    14,50"), texto);
            regua();
            // The sum of the three amounts above: 10,00 + 25,50 + 14,50 = 50,00.
            linha(QStringLiteral("TOTAL              R$ 50,00"), titulo);
            regua();
            linha(QStringLiteral("Impressora configurada"), texto, Qt::AlignHCenter);
            linha(QStringLiteral("com sucesso."), texto, Qt::AlignHCenter);
        }
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        return QString::fromLatin1(pdf.toBase64());
    }();
    return base64;
}
