#pragma once

#include "services/endereco_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;
class QStackedWidget;

// The closing ("encerrar") of an issued manifest: the UF and the city where the cargo was
// delivered and the day of the closing. "Confirmar" asks the web API to close the manifest;
// after a success the sheet closes, after a failure it stays with its choices for another try.
class EncerrarMdfeModal : public QWidget
{
    Q_OBJECT
public:
    EncerrarMdfeModal(qint64 idFilial, QString uuidMdfe, QWidget *parent = nullptr);

    // The UF table load; the sheet starts it when it opens.
    QCoro::Task<> _getUfs();
    // The cities of the chosen UF.
    QCoro::Task<> _getCidades();
    // A UF chosen: the city and the city table go, the UF's cities load.
    void escolherUf(const QString &sigla);
    QCoro::Task<> escolherData();
    QCoro::Task<> confirmar();

    // The closing request's path with the choices as they stand (a date is chosen).
    QString caminho() const;

    const std::optional<QString> &uf() const { return _uf; }
    const std::optional<int> &idCidade() const { return _idCidade; }
    const std::optional<QDate> &data() const { return _data; }
    bool carregandoUfs() const { return _carregandoUfs; }
    bool carregandoCidades() const { return _carregandoCidades; }
    QWidget *acoes() const { return _acoes; }

Q_SIGNALS:
    void fecharSolicitado();

private:
    void redesenhar();

    qint64 _idFilial;
    QString _uuidMdfe;
    EnderecoServices::Tabela _ufs;
    EnderecoServices::Tabela _cidades;
    std::optional<QString> _uf;
    std::optional<int> _idCidade;
    std::optional<QDate> _data;
    bool _carregandoUfs = true;
    bool _carregandoCidades = false;
    bool _enviando = false;

    QStackedWidget *_pilhaUf = nullptr;
    QStackedWidget *_pilhaCidade = nullptr;
    QComboBox *_ufCombo = nullptr;
    QComboBox *_cidadeCombo = nullptr;
    QLineEdit *_dataCampo = nullptr;
    QWidget *_acoes = nullptr;
};

// Opens the closing sheet for one manifest; finishes when the sheet has closed, however it
// closed.
QCoro::Task<> showEncerrarMDFeModal(QWidget *context, qint64 idFilial, QString uuidMdfe);
