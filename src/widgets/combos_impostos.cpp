/*
 * Pairs each tax table with its drop-down: choicesFrom turns the rows into a shown text and a
 * carried value, and fill puts them in the combo with the value to select. The first member
 * pointer gives the text and the second the value, so the second must match the type of the same
 * field in Valores.
 */
#include "widgets/combos_impostos.h"

#include "models/imposto.h"

namespace CombosImpostos {

void preencher(const Combos &combos, const Impostos &impostos, const Valores &valores, FormKit::FillOptions options)
{
    using FormKit::choicesFrom;
    using FormKit::fill;
    // The two CFOP drop-downs select by a text code; the six below select by an integer id.
    fill(combos.cfopEstadual, choicesFrom(impostos.cfopSaidaEstadual, &CfopSaidaEstadual::cfop, &CfopSaidaEstadual::codigo),
         valores.cfopEstadual, options);
    fill(combos.cfopInterestadual,
         choicesFrom(impostos.cfopSaidaInterestadual, &CfopSaidaInterestadual::cfop, &CfopSaidaInterestadual::codigo),
         valores.cfopInterestadual, options);
    fill(combos.csosn, choicesFrom(impostos.csons, &Csons::csosn, &Csons::idCsosn), valores.csosn, options);
    fill(combos.cstIcms,
         choicesFrom(impostos.situacaoTributacaoIcms, &SituacaoTributacaoIcms::situacaoTributaria,
                     &SituacaoTributacaoIcms::idImpostoSituacaoTributacaoIcms),
         valores.cstIcms, options);
    fill(combos.origemIcms, choicesFrom(impostos.impostosOrigemIcms, &ImpostoOrigemIcms::origem, &ImpostoOrigemIcms::idOrigemIcms),
         valores.origemIcms, options);
    fill(combos.ipi, choicesFrom(impostos.ipi, &Ipi::ipi, &Ipi::idIpi), valores.ipi, options);
    fill(combos.pis, choicesFrom(impostos.pis, &Pis::pis, &Pis::idPis), valores.pis, options);
    fill(combos.cofins, choicesFrom(impostos.cofins, &Cofins::cofins, &Cofins::idCofins), valores.cofins, options);
}

} // namespace CombosImpostos
