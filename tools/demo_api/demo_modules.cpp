/*
 * Gathers the modules' route registrations into `registrarModulos`, which runs each of them once
 * on the same `FakeApi`. The functions are declared here by hand, so a new module needs both a
 * declaration and a call; with the declaration alone its routes stay unregistered.
 */
#include "demo_fixtures.h"
#include "fake_api.h"

// One line per module with routes of its own; each module keeps them in demo_<module>.cpp.

void registrarEmpresa(FakeApi &api);
void registrarCaixa(FakeApi &api);
void registrarPessoas(FakeApi &api);
void registrarProdutos(FakeApi &api);
void registrarNfe(FakeApi &api);
void registrarMdfe(FakeApi &api);
void registrarContas(FakeApi &api);
void registrarEstoque(FakeApi &api);
void registrarNfse(FakeApi &api);
void registrarOs(FakeApi &api);
void registrarOsForm(FakeApi &api);
void registrarOsList(FakeApi &api);

void registrarModulos(FakeApi &api)
{
    registrarEmpresa(api);
    registrarCaixa(api);
    registrarPessoas(api);
    registrarProdutos(api);
    registrarNfe(api);
    registrarMdfe(api);
    registrarContas(api);
    registrarEstoque(api);
    registrarNfse(api);
    registrarOs(api);
    registrarOsForm(api);
    registrarOsList(api);
}
