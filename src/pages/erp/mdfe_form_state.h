#pragma once

#include "models/filiais.h"
#include "models/mdfe.h"
#include "services/endereco_services.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// What the MDF-e form holds while its sheet is open: every value the user chose or typed,
// and the UF and city tables it offers. The widgets show it and write into it; the checks,
// the body and the path of a registration are read from it alone.
struct MdfeFormState
{
    QList<Filiais> filiais;
    std::optional<Filiais> filialSelecionada;
    // The manifest's id in the web API, once it was kept for later.
    std::optional<QString> uuidMdfeLocal;
    std::optional<qint64> modal;
    std::optional<QDateTime> dhEmi;
    QString dataEmissaoTexto;
    std::optional<QString> ufIni;
    std::optional<QString> ufFim;
    QList<qint64> municipiosCarrega;
    QList<MdfeMunicipioDescarrega> municipiosDescarrega;
    std::optional<qint64> unidadeCarga;
    QString valorTotalTexto = QStringLiteral("0.00");
    QString pesoBrutoTexto = QStringLiteral("0.00");
    QString placaTexto;
    QString taraTexto;
    QString nomeCondutorTexto;
    QString cpfCondutorTexto;
    std::optional<QString> tpRod;
    std::optional<QString> tpCar;
    QList<MdfeRodoCondutor> condutores;
    EnderecoServices::Tabela ufs;
    EnderecoServices::Tabela cidadesIni;
    EnderecoServices::Tabela cidadesFim;
};

namespace MdfeRegras {

using Choices = QList<QPair<QString, QString>>;

// The rows of the drop-downs, in their order.
const QList<QPair<QString, qint64>> &modais();
const Choices &tiposVeiculo();
const Choices &tiposCarroceria();
const QList<QPair<QString, qint64>> &unidades();

// A new manifest: the branches offered, now as its issue date-time.
MdfeFormState novo(QList<Filiais> filiais, const QDateTime &agora);
// Takes over a manifest kept for later, its issue date-time too (none when it has none).
void carregar(MdfeFormState &estado, const Mdfe &mdfe);

// "dd/MM/yyyy".
QString data(const QDateTime &quando);

// A picked day of issue: that day at 00:00.
void escolherData(MdfeFormState &estado, QDate dia);

// A UF chosen for the loading or the unloading. The cities already chosen stay chosen, the
// unloading ones with their keys, and are sent until the cities are confirmed again.
void escolherUfIni(MdfeFormState &estado, const QString &sigla);
void escolherUfFim(MdfeFormState &estado, const QString &sigla);

// The unloading cities confirmed in the multi-select, in that order: a city that stays
// chosen keeps its keys, a new one starts with three empty lists.
void confirmarCidadesFim(MdfeFormState &estado, const QList<qint64> &ids);

// "+" of the drivers: the trimmed name and CPF, when both are there, join the drivers and
// both texts are cleared. False (and nothing changes) otherwise.
bool adicionarCondutor(MdfeFormState &estado);

// The cargo value and weight as typed, "," read as "."; none when they do not read.
std::optional<double> lerNumero(const QString &texto);
// The tare: a whole number once "," is read as "."; none otherwise.
std::optional<qint64> lerTara(const QString &texto);

// The first of the fifteen checks of a registration that fails, in their order.
std::optional<QString> primeiraFalha(const MdfeFormState &estado);

// The registration's path: "Fiscal/MDFe?", then "uuidNfeLocal=" with the kept id, then
// "&emiteMDFe=true" to issue at once.
QString caminhoRegistro(const MdfeFormState &estado, bool emite);

// The body of a registration; the checks passed.
nlohmann::ordered_json corpo(const MdfeFormState &estado);

} // namespace MdfeRegras
