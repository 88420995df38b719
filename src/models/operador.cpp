/*
 * Reads an operator from JSON, writes its public fields back and checks a typed password. The
 * password is kept by fromJson but not written by toJson, so an object rebuilt from that output
 * refuses every password.
 */
#include "models/operador.h"

#include "models/json_write.h"

#include <QByteArray>
#include <algorithm>

Operador Operador::fromJson(const JsonRead::Value &row)
{
    const auto &o = JsonRead::object(row, "operador");
    Operador op;
    // The input key is nome but toJson writes nomeOperador, so feeding its output back through
    // fromJson loses the name.
    op.nomeOperador = JsonRead::optText(o, "nome");
    op.permiteExclusaoCupomBalco = JsonRead::optInt(o, "permiteExclusaoCupomBalco");
    op.senhaExclusaoVenda = JsonRead::optText(o, "senhaExclusaoVenda");
    op.idOrganizacao = JsonRead::optInt(o, "idOrganizacao");
    op.idOperador = JsonRead::optInt(o, "idOperador");
    return op;
}

nlohmann::ordered_json Operador::toJson() const
{
    nlohmann::ordered_json json;
    json["nomeOperador"] = JsonWrite::orNull(nomeOperador);
    json["permiteExclusaoCupomBalco"] = JsonWrite::orNull(permiteExclusaoCupomBalco);
    json["idOrganizacao"] = JsonWrite::orNull(idOrganizacao);
    json["idOperador"] = JsonWrite::orNull(idOperador);
    return json;
}

bool Operador::confereSenhaExclusaoVenda(const QString &digitada) const
{
    if (!senhaExclusaoVenda || senhaExclusaoVenda->isEmpty())
        return false;
    const QByteArray esperada = senhaExclusaoVenda->toUtf8();
    const QByteArray dada = digitada.toUtf8();
    // Every byte of the longer text is looked at, whatever matched before.
    const qsizetype n = std::max(esperada.size(), dada.size());
    // Starting from the sizes keeps texts of unequal length apart: for 2 and 3 bytes this is 1,
    // even if the extra byte is zero and matches the padding.
    unsigned diferenca = unsigned(esperada.size() ^ dada.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto a = i < esperada.size() ? static_cast<unsigned char>(esperada[i]) : 0u;
        const auto b = i < dada.size() ? static_cast<unsigned char>(dada[i]) : 0u;
        // OR only ever sets bits, so one difference stays: '1' against '2' gives 0x31 ^ 0x32 = 3.
        diferenca |= a ^ b;
    }
    return diferenca == 0;
}
