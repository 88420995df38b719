#pragma once

// The service tax codes that a branch may put on an NFS-e: CNAE activity codes, national
// service tax codes, ISSQN service codes and NBS codes. One register dialog per kind shows
// the codes linked to the branch ("Já Cadastrados"), links further codes chosen from the
// full table of the kind ("Cadastrar") and unlinks codes at once. The four kinds are one
// table of their differences (paths, query keys, record fields, texts).
//
// A code is linked only once: a code whose code text equals that of a linked one (two
// missing texts are equal; the ids are not compared) is refused with the kind's
// "already linked" text, and the choice is cleared. Linking and unlinking show no waiting
// dialog and no success message; the list reloads after each.

#include "widgets/register_dialog.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace CodigosServico {

enum class Tipo { cnae, codTribNac, issqn, nbs };

// The register of one kind of code for the branch.
Register::Kind kind(Tipo tipo, qint64 idFilial);

// Opens the register of that kind and finishes when it has closed.
QCoro::Task<> show(QWidget *context, Tipo tipo, qint64 idFilial);

} // namespace CodigosServico

struct CadastrarCnaeModal
{
    static QCoro::Task<> show(QWidget *context, qint64 idFilial);
};
struct CadastrarCodTributacaoModal
{
    static QCoro::Task<> show(QWidget *context, qint64 idFilial);
};
struct CadastrarIssqnModal
{
    static QCoro::Task<> show(QWidget *context, qint64 idFilial);
};
struct CadastrarNbsModal
{
    static QCoro::Task<> show(QWidget *context, qint64 idFilial);
};
