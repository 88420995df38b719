#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class ApiQuery;
class QAbstractButton;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class MultiSelectField;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The filters over a list: rows of labelled fields (the branches, an emission-date range,
// text searches, and whatever field a page adds) and its buttons at the row's end. Enter in
// a text field and the search button emit `buscar`; nothing else searches. The bar hands the
// list its values as a query (`preencher`), or one by one.
//
//     auto *filtros = new FilterBar(this);
//     filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
//     filtros->addPeriodo("Data Emissão de", "Data Emissão ate", "dataEmissaoDe", "dataEmissaoAte");
//     filtros->addTexto("Nº NFe", "numero");
//     filtros->addBuscar(botao);
//     ...
//     ApiQuery q("Fiscal/NFe"); q.add("pagina", n); filtros->preencher(q);
class FilterBar : public QWidget
{
    Q_OBJECT
public:
    // One branch (a drop-down) or several (the multi-select field: its button and dialog read
    // the label, and the chosen branches stand as chips under it).
    enum class Filiais { Uma, Varias };
    // Whether an empty text still goes into the query (as an empty value).
    enum class Envio { SePreenchido, Sempre };

    explicit FilterBar(QWidget *parent = nullptr);

    // The logged employee's branches (AppController), each shown by its trade name
    // ("empresaFantasia", "Nome não encontrado" without one) and keyed by idFilial; the
    // employee's default branch starts chosen. In the query: the ids joined by ",", under
    // `chave`, left out when none is chosen.
    void addFiliais(Filiais modo, const char *chave, const QString &rotulo = QStringLiteral("Filiais"));
    // Two dates, both today at the start. In the query the lower bound is its day at
    // 00:00:00.000 and the upper one its day at 23:59:59.999, written with `formato`
    // (QDateTime::toString), so a range of one day covers that whole day.
    void addPeriodo(const QString &rotuloDe, const QString &rotuloAte, const char *chaveDe, const char *chaveAte,
                    const QString &formato = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                    QDate minimo = QDate(2000, 1, 1), QDate maximo = QDate(3000, 1, 1));
    // A text field; its value goes into the query under `chave` (a null key keeps it out).
    QLineEdit *addTexto(const QString &rotulo, const char *chave, Envio envio = Envio::SePreenchido);
    // A field of the page's own (its label shown above it, and set as its accessible name
    // when not empty); Enter in a line edit searches.
    void addCampo(const QString &rotulo, QWidget *campo, int stretch = 1);
    // A button at the end of the current row; the search button also emits `buscar`.
    QAbstractButton *addAcao(QAbstractButton *botao);
    QAbstractButton *addBuscar(QAbstractButton *botao);
    // The next fields go on a new row.
    void novaLinha();

    // An icon-only button in the bar's look (its name as accessible name and tooltip).
    static QToolButton *botaoIcone(const QIcon &icone, const QString &nome, const QString &objectName,
                                   QWidget *parent = nullptr);

    QList<int> filiaisSelecionadas() const { return _selecionadas; }
    void setFiliaisSelecionadas(const QList<int> &ids);
    QDate dataDe() const;
    QDate dataAte() const;
    void setPeriodo(QDate de, QDate ate);
    // The bounds of the range: the start of the first day and the last millisecond of the last.
    QDateTime inicio() const;
    QDateTime fim() const;
    static QDateTime inicioDoDia(QDate dia);
    static QDateTime fimDoDia(QDate dia);
    // The text of the field added under this key (empty when there is none).
    QString texto(const char *chave) const;

    // Adds the values in the order the bar was built: branches, range, texts.
    void preencher(ApiQuery &query) const;

    // The branch field (Varias): opens its dialog; confirming replaces the choice.
    QCoro::Task<> escolherFiliais();

Q_SIGNALS:
    void buscar();

private:
    struct Texto
    {
        QByteArray chave;
        QLineEdit *campo;
        Envio envio;
    };
    enum class Parte { Filiais, Periodo, Texto };

    QHBoxLayout *linha();

    QVBoxLayout *_linhas = nullptr;
    QHBoxLayout *_linha = nullptr;
    QList<std::pair<Parte, int>> _ordem;

    QByteArray _chaveFiliais;
    QList<int> _selecionadas;
    QComboBox *_filialUnica = nullptr;
    MultiSelectField *_filiaisVarias = nullptr;

    QByteArray _chaveDe, _chaveAte;
    QString _formatoData;
    QDateEdit *_de = nullptr;
    QDateEdit *_ate = nullptr;

    QList<Texto> _textos;
};
