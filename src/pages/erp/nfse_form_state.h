#pragma once

#include "models/cnae.h"
#include "models/cod_trib_nac.h"
#include "models/filiais.h"
#include "models/issqn.h"
#include "models/nbs.h"
#include "models/nfse.h"
#include "models/pessoas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The state of the NFS-e form, apart from its widgets: the branch, the service taker, the
// service tax codes of the branch and the ones chosen, the price, the start date and the two
// texts; the checks of a save and the body it posts.
struct _NFSeFormState
{
    // The code rows a branch's NFS-e provider asks for.
    enum class Codigos { nenhum, issqnCnae, nbsCodTrib };
    static Codigos codigosDoProvedor(const std::optional<int> &provedorNfse);

    std::optional<qint64> idNfse; // the note being edited
    QList<Filiais> filiais;
    std::optional<Filiais> filialSelecionada;
    std::optional<Pessoas> pessoa;

    QList<Issqn> issqns;
    QList<Cnae> cnaes;
    QList<Nbs> nbss;
    QList<CodTribNac> codTribNacs;
    std::optional<Issqn> issqn;
    std::optional<Cnae> cnae;
    std::optional<Nbs> nbs;
    std::optional<CodTribNac> codTribNac;

    QDateTime dataInicioServico = QDateTime::currentDateTime();
    QString preco = QStringLiteral("0,00");
    QString descricaoServicos;
    QString informacoesComplementares;

    Codigos codigos() const;

    // Takes the offered branch with this id (none when it is not offered) and clears the
    // four chosen codes.
    void escolherFilial(std::optional<qint64> idFilial);
    void limparCodigos();

    // The note's own values (taker, price, date, texts) and its branch; the codes are chosen
    // once their lists are loaded (escolherCodigosDaNota).
    void preencher(const NFSe &nota);
    void escolherCodigosDaNota(const NFSe &nota);

    // The price as typed: "," read as "."; none when it is not a finite decimal number.
    static std::optional<double> lerPreco(const QString &texto);
    // The checks of a save, in their order; the text of the first that fails.
    std::optional<QString> primeiraFalha() const;
    // "Fiscal/NFSe?emitir=true" or "...=false".
    static QString caminho(bool emitir);
    // The body of the save; only once the checks pass.
    nlohmann::ordered_json corpo() const;
};
