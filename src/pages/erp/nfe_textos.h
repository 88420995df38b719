/*
 * Supplies the wording of the NF-e form as small inline functions, one for each label, tab,
 * question or message. Nearly all return a QStringLiteral, whose characters are laid down at
 * compile time; perguntaExcluir() alone takes an argument and joins its text at run time. There is
 * no shared state and no order of calls, and being inline, the functions can be included by
 * several sources without clashing at link time. Some texts are whole and others are pieces that
 * end or begin with a space, so that a value can be joined to them; trimming such a space changes
 * what the user reads.
 */
#pragma once

// The texts of the NF-e form, in one place. Accented letters are written as \u escapes so
// that the bytes stay exactly as the system stores them (one refusal keeps a decomposed
// "a" + combining tilde).

#include <QString>

namespace NfeTextos {

// Sheet, branch and tabs.
inline QString filial() { return QStringLiteral("Filial"); }
inline QString abaDadosBasicos() { return QStringLiteral("Dados B\u00e1sicos"); }
inline QString abaDestinatario() { return QStringLiteral("Destinat\u00e1rio"); }
inline QString abaFrete() { return QStringLiteral("Frete"); }
inline QString abaItens() { return QStringLiteral("Itens"); }
inline QString abaPagamentos() { return QStringLiteral("Pagamentos"); }
inline QString abaTotais() { return QStringLiteral("Totais"); }
// The NFS-e form writes the same two button captions as its own literals in nfse_form.cpp, so a
// change to this one or the next does not reach that sheet.
inline QString salvarTransmitir() { return QStringLiteral("Salvar e Transmitir Agora"); }
inline QString salvarContinuar() { return QStringLiteral("Salvar e Continuar Depois"); }
inline QString fechar() { return QStringLiteral("Fechar"); }
inline QString abaAnterior() { return QStringLiteral("Aba anterior"); }
inline QString proximaAba() { return QStringLiteral("Pr\u00f3xima aba"); }

// Loads.
inline QString erroUfs() { return QStringLiteral("Ocorreu um erro ao buscar as UFs"); }
inline QString erroImpostos() { return QStringLiteral("Ocorreu um erro ao buscar os impostos"); }
inline QString erroUndVendas() { return QStringLiteral("Ocorreu um erro ao buscar as unidades de venda"); }
inline QString filialTravada()
{
    // The compiler joins the two pieces with nothing between them: the space after "por favor," is
    // what keeps it apart from "reinicie".
    return QStringLiteral("N\u00e3o \u00e9 poss\u00edvel mudar a filial enquanto houver uma NF-e aberta, por favor, "
                          "reinicie a nota para mudar a filial.");
}

// "Dados Básicos".
inline QString natOp() { return QStringLiteral("Natureza da Opera\u00e7\u00e3o"); }
inline QString tipoOperacao() { return QStringLiteral("Tipo da opera\u00e7\u00e3o"); }
inline QString entrada() { return QStringLiteral("Entrada"); }
inline QString saida() { return QStringLiteral("Sa\u00edda"); }
inline QString tipoTravado()
{
    return QStringLiteral("Na\u0303o \u00e9 possivel alterar o tipo da NF, pois produtos foram adicionados.");
}
inline QString finalidade() { return QStringLiteral("Finalidade"); }
inline QString nfeNormal() { return QStringLiteral("NFe normal"); }
inline QString devolucaoRetorno() { return QStringLiteral("Devolu\u00e7\u00e3o/Retorno"); }
// Differs from consumidorFinalSim() by the case of one letter: "Consumidor final" here,
// "Consumidor Final" there. QString's == is case-sensitive, so the two are not interchangeable in
// a lookup.
inline QString consumidorFinal() { return QStringLiteral("Consumidor final"); }
inline QString nao() { return QStringLiteral("N\u00e3o"); }
inline QString consumidorFinalSim() { return QStringLiteral("Consumidor Final"); }
inline QString vendaPresencial() { return QStringLiteral("Venda Presencial"); }
inline QString dataEmissao() { return QStringLiteral("Data Emiss\u00e3o"); }
inline QString dataEmissaoSaida() { return QStringLiteral("Data Emiss\u00e3o/Saida"); }
inline QString infCpl() { return QStringLiteral("Informa\u00e7\u00f5es complementares (opcional)"); }
inline QString cancelar() { return QStringLiteral("Cancelar"); }
inline QString ok() { return QStringLiteral("OK"); }
inline QString hora() { return QStringLiteral("Hora"); }

// "Destinatário" and the carrier.
inline QString destinatario() { return QStringLiteral("Destinatario"); }
inline QString destinoTravado()
{
    return QStringLiteral("Para alterar o destino, primeiro remova todos os itens j\u00e1 adicionados.");
}

// "Frete".
inline QString modalidadeFrete() { return QStringLiteral("Modalidade do frete"); }
// The caption without a colon; totalDoFrete() further down is another text, "Total do frete: ",
// ready for a value after it.
inline QString totalFrete() { return QStringLiteral("Total Frete"); }
inline QString transportadora() { return QStringLiteral("Transportadora"); }
inline QString volumesOpcional() { return QStringLiteral("Volumes (opcional)"); }
inline QString quantidadeVolumes() { return QStringLiteral("Quantidade de Volumes"); }
inline QString especie() { return QStringLiteral("Esp\u00e9cie"); }
inline QString marca() { return QStringLiteral("Marca"); }
inline QString numeracao() { return QStringLiteral("Numera\u00e7\u00e3o"); }
inline QString pesoLiquido() { return QStringLiteral("Peso L\u00edquido"); }
inline QString pesoBruto() { return QStringLiteral("Peso Bruto"); }
inline QString adicionarVolume() { return QStringLiteral("Adicionar volume"); }
inline QString excluirVolume() { return QStringLiteral("Excluir volume"); }
// The space at the end lets a number be joined directly: "Volume " and "2" give "Volume 2".
inline QString volume() { return QStringLiteral("Volume "); }
// From here to linhaPesoBruto() the texts are line prefixes ending in a colon and a space, while
// quantidadeVolumes(), especie() and their neighbours above are the bare captions. Joined with
// "Caixa", linhaEspecie() reads "Espécie: Caixa".
inline QString linhaQuantidade() { return QStringLiteral("Quantidade: "); }
inline QString linhaEspecie() { return QStringLiteral("Esp\u00e9cie: "); }
inline QString linhaMarca() { return QStringLiteral("Marca: "); }
inline QString linhaNumeracao() { return QStringLiteral("Numera\u00e7\u00e3o: "); }
inline QString linhaPesoLiquido() { return QStringLiteral("Peso L\u00edquido: "); }
inline QString linhaPesoBruto() { return QStringLiteral("Peso Bruto: "); }
// A suffix, so its space comes first: linhaPesoBruto(), "12,5" and kg() give "Peso Bruto: 12,5
// kg".
inline QString kg() { return QStringLiteral(" kg"); }
inline QString pesoLiquidoInvalido() { return QStringLiteral("Peso L\u00edquido inv\u00e1lido!"); }
inline QString pesoBrutoInvalido() { return QStringLiteral("Peso Bruto inv\u00e1lido!"); }
// Ends in an exclamation mark, unlike quantidadeInvalida() in the "Itens" group, so the two
// refusals are different strings although they read almost the same.
inline QString quantidadeVolumesInvalida() { return QStringLiteral("Quantidade inv\u00e1lida!"); }
// The 60 is part of the sentence and nothing here enforces it. Whoever changes the limit where the
// length is checked must change this text, and likewise marcaLonga(), numeracaoLonga() and
// natOpLonga().
inline QString especieLonga() { return QStringLiteral("Esp\u00e9cie execede o limite de 60 caracteres"); }
inline QString marcaLonga() { return QStringLiteral("Marca execede o limite de 60 caracteres"); }
inline QString numeracaoLonga() { return QStringLiteral("Numera\u00e7\u00e3o execede o limite de 60 caracteres"); }
inline QString dadosVeiculo() { return QStringLiteral("Dados do Ve\u00edculo (opcional)"); }
inline QString placa() { return QStringLiteral("Placa"); }
inline QString uf() { return QStringLiteral("UF"); }
// anttLonga() spells this same name out again inside its message, so renaming the field means
// editing both.
inline QString antt() { return QStringLiteral("Registro Nacional de Transportador de Carga (ANTT)"); }
inline QString vagao() { return QStringLiteral("Vag\u00e3o"); }
inline QString balsa() { return QStringLiteral("Balsa"); }

// "Itens".
inline QString produto() { return QStringLiteral("Produto"); }
inline QString buscarProduto() { return QStringLiteral("Buscar produto"); }
inline QString quantidade() { return QStringLiteral("Quantidade"); }
inline QString valor() { return QStringLiteral("Valor"); }
inline QString adicionarProduto() { return QStringLiteral("Adicionar produto"); }
inline QString nomeNaoEncontrado() { return QStringLiteral("Nome n\u00e3o encontrado"); }
inline QString destinatarioNaoSelecionado() { return QStringLiteral("Destinatario n\u00e3o selecionado"); }
inline QString tipoNaoSelecionado() { return QStringLiteral("Tipo da opera\u00e7\u00e3o n\u00e3o selecionado"); }
inline QString quantidadeInvalida() { return QStringLiteral("Quantidade inv\u00e1lida"); }
inline QString precoInvalido() { return QStringLiteral("Pre\u00e7o inv\u00e1lido"); }
inline QString nomeProduto() { return QStringLiteral("Nome Produto"); }
inline QString cfopProduto() { return QStringLiteral("CFOP do produto"); }
inline QString preco() { return QStringLiteral("Pre\u00e7o"); }
inline QString subtotal() { return QStringLiteral("Subtotal: "); }
inline QString dadosFiscais() { return QStringLiteral("Dados Fiscais"); }
inline QString excluirProduto() { return QStringLiteral("Excluir produto"); }
inline QString perguntaExcluir(const QString &nome)
{
    // The name goes in exactly as received: "Caneta" gives "Deseja realmente excluir o produto
    // Caneta ?", and an empty name leaves two spaces before the question mark. Joining with +
    // instead of arg() means that a name containing "%1" is not taken for a placeholder.
    return QStringLiteral("Deseja realmente excluir o produto ") + nome + QStringLiteral(" ?");
}

// "Dados Fiscais".
inline QString salvar() { return QStringLiteral("Salvar"); }
inline QString cstCbs() { return QStringLiteral("CST CBS"); }
inline QString cbsClassificacao() { return QStringLiteral("CBS Classifica\u00e7\u00e3o"); }
inline QString aliquotaCbs() { return QStringLiteral("Aliquota Cbs"); }
inline QString aliquotaIbsEstadual() { return QStringLiteral("Aliquota Ibs Estadual"); }
inline QString aliquotaIbsMunicipal() { return QStringLiteral("Aliquota Ibs Municipal"); }
inline QString ncm() { return QStringLiteral("NCM"); }
// The per cent sign is ordinary text here and in the captions below. QString::arg() replaces a %
// followed by a digit, or by L and a digit, so "ICMS %" and "% Devolução" would pass through it
// unchanged.
inline QString icms() { return QStringLiteral("ICMS %"); }
inline QString iva() { return QStringLiteral("IVA %"); }
inline QString csosn() { return QStringLiteral("CSOSN"); }
inline QString origem() { return QStringLiteral("ORIGEM"); }
inline QString und() { return QStringLiteral("UND"); }
inline QString ipi() { return QStringLiteral("IPI"); }
inline QString ipiPercentual() { return QStringLiteral("IPI %"); }
inline QString enquadramentoIpi() { return QStringLiteral("Enquadramento IPI"); }
inline QString pis() { return QStringLiteral("PIS"); }
inline QString pisPercentual() { return QStringLiteral("PIS %"); }
inline QString cofins() { return QStringLiteral("COFINS"); }
inline QString cofinsPercentual() { return QStringLiteral("COFINS %"); }
inline QString devolucaoPercentual() { return QStringLiteral("% Devolu\u00e7\u00e3o"); }
inline QString ipiDevolucao() { return QStringLiteral("IPI Devolu\u00e7\u00e3o"); }
inline QString nenhum() { return QStringLiteral("Nenhum"); }
inline QString semDescricao() { return QStringLiteral("Sem Descricao"); }

// "Pagamentos".
inline QString formaPagamento() { return QStringLiteral("Forma de pagamento"); }
// pagamentoComSemPagamento() quotes this option word for word. If the option is renamed, that
// message must follow or it will name a choice the user cannot find.
inline QString semPagamento() { return QStringLiteral("SEM PAGAMENTO"); }
inline QString dataPagamento() { return QStringLiteral("Data Pagamento"); }
inline QString adicionarPagamento() { return QStringLiteral("Adicionar pagamento"); }
inline QString excluirPagamento() { return QStringLiteral("Excluir pagamento"); }
inline QString restanteAPagar() { return QStringLiteral("Restante a pagar: "); }
// The currency prefix with its space: restanteAPagar(), reais() and "10,00" give "Restante a
// pagar: R$ 10,00".
inline QString reais() { return QStringLiteral("R$ "); }
inline QString linhaDataPagamento() { return QStringLiteral("Data pagamento: "); }
// By this wording zero is refused as well as negative amounts, so 0,01 is the smallest payment in
// whole cents that satisfies it.
inline QString pagamentoNaoPositivo() { return QStringLiteral("O valor da forma de pagamento deve ser maior que zero"); }
inline QString pagamentoAcimaDoRestante()
{
    // By this wording a payment equal to what remains is accepted: with 50,00 left, 50,00 fits and
    // 50,01 does not.
    return QStringLiteral("O valor da forma de pagamento nao pode ser maior que o restante faltando");
}
inline QString pagamentoComSemPagamento()
{
    return QStringLiteral("N\u00e3o \u00e9 possivel adicionar outra forma de pagamento quando selecionado SEM PAGAMENTO");
}
inline QString erroAdicionarPagamento()
{
    // The sentence ends with a space, so a detail can be joined straight after it.
    return QStringLiteral("Ocorreu um erro ao tentar adicionar uma forma de pagamento ");
}

// "Totais".
inline QString totalDesconto() { return QStringLiteral("Total de desconto:"); }
inline QString totalSeguro() { return QStringLiteral("Total de seguro:"); }
inline QString totalOutros() { return QStringLiteral("Total de outros:"); }
inline QString totalProdutos() { return QStringLiteral("Total de produtos: "); }
inline QString totalDoFrete() { return QStringLiteral("Total do frete: "); }
inline QString totalNota() { return QStringLiteral("Total nota: "); }
inline QString totalizar() { return QStringLiteral("Totalizar"); }

// The registration's checks, in their order.
inline QString selecioneFilial() { return QStringLiteral("Selecione uma filial"); }
inline QString informeNatOp() { return QStringLiteral("Informe uma natureza de opera\u00e7\u00e3o"); }
inline QString natOpLonga() { return QStringLiteral("Natureza de opera\u00e7\u00e3o execede o limite de 60 caracteres"); }
inline QString infCplLonga()
{
    // This limit is 5000 characters, against 60 for the operation's nature; both figures live in
    // their messages as plain text.
    return QStringLiteral("Informa\u00e7\u00f5es complementares execede o limite de 5000 caracteres");
}
inline QString selecioneTipo() { return QStringLiteral("Selecione o tipo da opera\u00e7\u00e3o"); }
inline QString selecioneFinalidade() { return QStringLiteral("Selecione uma finalidade de NF"); }
inline QString selecioneConsumidor() { return QStringLiteral("Selecione se \u00e9 consumidor final ou n\u00e3o"); }
inline QString selecionePresenca() { return QStringLiteral("Selecione um indicador de presenca"); }
inline QString selecioneModFrete() { return QStringLiteral("Selecione um modalidade de frete"); }
// An exact length, not a maximum: by this wording six characters are refused just as eight are.
inline QString placaTamanho() { return QStringLiteral("A placa deve ter 7 caracteres"); }
inline QString anttLonga()
{
    return QStringLiteral("O Registro Nacional de Transportador de Carga (ANTT) excede o limite de 20 caracteres");
}
inline QString vagaoLongo() { return QStringLiteral("O Vag\u00e3o excede o limite de 20 caracteres"); }
inline QString balsaLonga() { return QStringLiteral("A Balsa excede o limite de 20 caracteres"); }
inline QString selecioneDestinatario() { return QStringLiteral("Selecione um destinatario"); }
inline QString selecioneProduto() { return QStringLiteral("Selecione ao menos um produto"); }
inline QString selecionePagamento() { return QStringLiteral("Selecione ao menos um pagamento"); }
// The freight typed in "Total Frete" is not a number: nothing is sent.
inline QString freteInvalido() { return QStringLiteral("Total Frete inv\u00e1lido!"); }
inline QString pagamentosDiferentes() { return QStringLiteral("O total de pagamentos deve ser igual ao total da nota!"); }
inline QString registrada() { return QStringLiteral("NF-e registrada com sucesso!"); }
// Ends with a colon and a space because the reason comes after it; shown alone, the sentence looks
// cut off.
inline QString erroRegistrar() { return QStringLiteral("Ocorreu um erro ao tentar registrar a NF-e: "); }
inline QString registroIncerto()
{
    // Unlike erroRegistrar(), this covers an unknown outcome: the note may already exist, so the
    // user is sent to the list instead of being told to try again. The u prefix does not alter the
    // result, since QStringLiteral yields UTF-16 text with or without it.
    return QStringLiteral(u"A NF-e pode ter sido registrada, mas a resposta do servidor n\u00e3o chegou ou n\u00e3o "
                          u"p\u00f4de ser lida. Confira a lista de NF-e antes de enviar esta nota novamente.");
}
inline QString perguntaReenviar()
{
    // The counterpart of registroIncerto(), for a new attempt after an uncertain one: going ahead
    // may register the note twice, so the text asks for a decision.
    return QStringLiteral(u"A NF-e enviada antes pode j\u00e1 estar registrada. Confira a lista de NF-e antes de enviar de "
                          u"novo. Deseja enviar esta nota mesmo assim?");
}
// A separate, shorter text from erroUfs() in the group of loads; changing one leaves the other as
// it is.
inline QString erroUfsNota() { return QStringLiteral("Erro ao buscar as UFs!"); }

} // namespace NfeTextos
