#pragma once

#include "pages/erp/os_form_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class Spinner;
struct EquipamentoOS;
struct VeiculoOs;

// The service-order form: the branch, then a cycle of sections (customer, vehicle or
// equipment as the branch's profile allows, services, products, the three texts and the
// photos) over one state. It lives in a bottom sheet opened by show(); every value lives in
// the state, so moving between sections keeps everything.
class OsForm : public QWidget
{
    Q_OBJECT
public:
    explicit OsForm(std::optional<OS> os, QWidget *parent = nullptr);

    // Opens the form in a bottom sheet over the context for a new order (none) or to edit
    // one. True once the order was saved; none when "Cancelar" closed it, or when the
    // customer of an edited order could not be loaded.
    static QCoro::Task<std::optional<bool>> show(QWidget *context, std::optional<OS> os);

    // The order being edited, or none for a new one.
    const std::optional<OS> os;
    const OsFormState &estado() const { return _estado; }
    // "Cancelar" and "Registrar OS": under the sections, or in the sheet's action row once
    // show() put them there.
    QWidget *acoes() const { return _acoes; }

    // Starts initBuild without waiting for it.
    void initState();
    // The technicians, then the services, then (editing) the order.
    QCoro::Task<> initBuild();
    // Each finishes once its list was applied or its failure shown and closed.
    QCoro::Task<> getResponsaveis();
    QCoro::Task<> getServicos();
    // Fills the form from the order to edit; its customer follows by its own request.
    void rebuildOS(const OS &os);

    void escolherFilial(int idFilial);
    // Moves from this section to the next (true) or the previous one.
    void _alterarForms(const QString &secao, bool proxima);

    // "Cliente" tapped: the person form, while no plate and no serial are filled in.
    QCoro::Task<> escolherCliente();
    void definirCliente(std::optional<Pessoas> pessoa);
    // "Placa" and "Nº Serie" tapped: the customer's vehicles and equipment.
    QCoro::Task<> escolherVeiculo();
    QCoro::Task<> escolherEquipamento();
    void definirVeiculo(const VeiculoOs &veiculo);
    void definirEquipamento(const EquipamentoOS &equipamento);
    QCoro::Task<> escolherDataRevisao();

    // The line sections: add a service line, pick a product, add a product line, remove.
    QCoro::Task<> adicionarServico();
    QCoro::Task<> selecionarProduto();
    void definirProduto(const Produto &produto);
    QCoro::Task<> adicionarProduto();
    QCoro::Task<> removerServico(int index);
    QCoro::Task<> removerProduto(int index);

    // "Anexos": picks images and appends them (read off the interface thread); asks and
    // removes one.
    QCoro::Task<> pickImages();
    QCoro::Task<> removeImage(int index);
    bool escolhendoImagens() const { return _escolhendo; }
    // An edited order waits for the technicians and services before its sections appear.
    bool carregando() const { return _carregando; }
    // The customer of an edited order is still being asked for.
    bool buscandoCliente() const { return _buscandoCliente; }

    // "Registrar OS": the checks, the question, then the POST or PUT of the whole order.
    QCoro::Task<> handleCadOS();

Q_SIGNALS:
    // The sheet is to close: true after a save.
    void fecharSolicitado(bool salvo);
    // The attachments were replaced.
    void imagensAlteradas();

private:
    void montar();
    QWidget *_buildBotoesControle(const QString &secao);
    QWidget *pagina(const QString &secao, QVBoxLayout *&conteudo);
    QWidget *_buildCliente();
    QWidget *_buildCarro();
    QWidget *_buildEquipamento();
    QWidget *_buildServicos();
    QWidget *_buildProdutos();
    QWidget *_buildTexto(const QString &secao, const char *nome, QString OsFormState::*texto);
    QWidget *_buildImagePickerSection();
    QWidget *_buildServicoItem(int index);
    QWidget *_buildProdutoItem(int index);
    QWidget *cartaoImagem(int index);
    QCoro::Task<> buscarCliente(int idCliente);
    void redesenhar();
    void redesenharServicos();
    void redesenharProdutos();
    void redesenharImagens();
    void ajustarAltura();

    OsFormState _estado;
    bool _escolhendo = false;
    bool _salvando = false;
    bool _salvo = false;
    bool _carregando = false;
    bool _buscandoCliente = false;
    // Counts the customers the user chose, so that a late answer never replaces theirs.
    quint64 _escolhasCliente = 0;

    QComboBox *_filial = nullptr;
    QWidget *_aviso = nullptr;
    QStackedWidget *_secoes = nullptr;
    QWidget *_acoes = nullptr;

public:
    // The fields (tests and outside drivers find them by their object names too).
    QLineEdit *clienteField = nullptr;
    QComboBox *statusField = nullptr;
    QLineEdit *dataRevisaoField = nullptr;
    QComboBox *responsavelField = nullptr;
    QLineEdit *atendimentoField = nullptr;
    QLineEdit *placaField = nullptr;
    QLineEdit *kmField = nullptr;
    QLineEdit *serieField = nullptr;
    QComboBox *servicoField = nullptr;
    QComboBox *responsavelServicoField = nullptr;
    QLineEdit *descricaoAdicionalField = nullptr;
    QLineEdit *valorServicoField = nullptr;
    QLineEdit *produtoField = nullptr;
    QLineEdit *quantidadeField = nullptr;
    QLineEdit *valorProdutoField = nullptr;
    QPlainTextEdit *problemaRelatadoField = nullptr;
    QPlainTextEdit *problemaEncontradoField = nullptr;
    QPlainTextEdit *observacoesField = nullptr;

private:
    QWidget *_carroSemCliente = nullptr;
    QWidget *_carroComCliente = nullptr;
    QWidget *_equipamentoSemCliente = nullptr;
    QWidget *_equipamentoComCliente = nullptr;
    QToolButton *_limparPlaca = nullptr;
    QToolButton *_limparSerie = nullptr;
    QLabel *_contadorAdicional = nullptr;
    QWidget *_entradaProduto = nullptr;
    QVBoxLayout *_servicosLista = nullptr;
    QVBoxLayout *_produtosLista = nullptr;
    QLabel *_semImagens = nullptr;
    QScrollArea *_faixaImagens = nullptr;
    QHBoxLayout *_imagensLista = nullptr;
    Spinner *_spinner = nullptr;
    QPushButton *_registrar = nullptr;
};
