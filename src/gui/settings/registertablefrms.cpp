/*
 * Edits register tables in a grid whose header row and header column are drawn like fixed cells,
 * including the corner. TRegisterGrid addresses its cells from 1, because row 0 and column 0 are
 * the headers; a delegate limits what each column accepts. TRegisterTableEditor is a non-modal
 * window with OK, Close and DownLoad. Each action first commits an open cell editor; Store writes
 * a copy of the tables and adopts it only after the file is written. Subclasses supply titles, how
 * grid cells map to TRegisterTables, and which writer saves them.
 */
#include "registertablefrms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "drawshadowtext.h"
#include "settings/inifile.h"
#include "settings/registertablestore.h"
#include "settingsedits.h"
#include "text/helpers.h"

namespace {

const QColor kNavy(0, 0, 128);

// Draws a fixed cell's text: navy, one line, vertically centred, centred
// horizontally when it fits and left-aligned when it does not.
void DrawFixedText(QPainter &painter, const QWidget *widget, const QRect &rect,
                   const QString &text) {
    // Two pixels are kept clear at each side, and the fit test measures against that narrowed
    // width.
    const QRect inner = rect.adjusted(2, 0, -2, 0);
    const bool fits = painter.fontMetrics().horizontalAdvance(text) <= inner.width();
    const int flags =
        Qt::TextSingleLine | Qt::AlignVCenter | (fits ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.setPen(kNavy);
    DrawShadowText(painter, text, inner, flags, widget->palette().color(QPalette::Light), 0, 0,
                   widget->palette().color(QPalette::Dark), 0, 0);
}

void DrawSection(QPainter &painter, const QWidget *widget, const QRect &rect) {
    QStyleOptionHeader option;
    option.initFrom(widget);
    option.rect = rect;
    // The section is drawn raised, so the headers look like the fixed cells of the grid.
    option.state |= QStyle::State_Raised;
    widget->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, widget);
}

// The cell editor: the column's limit and character test.
class TCellDelegate : public QStyledItemDelegate {
  public:
    explicit TCellDelegate(TRegisterGrid *grid) : QStyledItemDelegate(grid), Grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The character test gets a 1-based column, the same numbering Cell uses. Limits is
        // indexed from 0 by the model column.
        const int column = index.column() + 1;
        // A column without a limit gets 32767, QLineEdit's own default maximum.
        editor->setMaxLength(Grid->Limits.value(index.column(), 32767));
        auto accept = Grid->Accept;
        SetTypingLimit(editor, editor->maxLength(),
                       [accept, column](QChar c) { return !accept || accept(column, c); });
        return editor;
    }

  private:
    TRegisterGrid *Grid;
};

}  // namespace

void TFixedCellHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    painter->save();
    DrawSection(*painter, this, rect);
    DrawFixedText(*painter, this, rect,
                  model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    painter->restore();
}

// The counts include the header row and column. TTariffEditor's TariffCount + 1 rows and 2 columns
// become TariffCount data rows and one data column.
TRegisterGrid::TRegisterGrid(int rows, int columns, QList<int> limits,
                             std::function<bool(int, QChar)> accept, QWidget *parent)
    : QTableWidget(rows - 1, columns - 1, parent),
      Limits(std::move(limits)),
      Accept(std::move(accept)) {
    setObjectName("StringGrid1");
    setHorizontalHeader(new TFixedCellHeader(Qt::Horizontal, this));
    setVerticalHeader(new TFixedCellHeader(Qt::Vertical, this));
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new TCellDelegate(this));
    // Every cell gets an item up front, so SetCell and keyPressEvent can use item() without a null
    // check.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) setItem(r, c, new QTableWidgetItem);
    setCurrentCell(0, 0);
    // The corner button is the grid's only QAbstractButton child. The filter lets eventFilter
    // paint it with CornerText.
    if (auto *corner = findChild<QAbstractButton *>()) corner->installEventFilter(this);
}

QString TRegisterGrid::Cell(int row, int column) const {
    // Row 1 and column 1 are the first data cell; an address outside the grid gives an empty text.
    const QTableWidgetItem *it = item(row - 1, column - 1);
    return it ? it->text() : QString();
}

void TRegisterGrid::SetCell(int row, int column, const QString &text) {
    item(row - 1, column - 1)->setText(text);
}

void TRegisterGrid::SetTitles(const QStringList &titles, const QStringList &rowTexts) {
    CornerText = titles.value(0);
    // The first title belongs to the corner, and the rest name the data columns in order.
    setHorizontalHeaderLabels(titles.mid(1));
    setVerticalHeaderLabels(rowTexts);
    // The corner is not a header section, so it is repainted explicitly to show the new
    // CornerText.
    if (auto *corner = findChild<QAbstractButton *>()) corner->update();
}

void TRegisterGrid::CommitEdit() {
    // Committing writes the open editor's text into its cell, so OK, Close and DownLoad do not
    // lose a cell still being typed in.
    if (state() != EditingState) return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TRegisterGrid::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text();
    // Only printable text without Ctrl or Alt counts as typing; navigation and shortcuts go to the
    // default handling.
    const bool typed = !text.isEmpty() && text[0].unicode() >= 32 &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed && state() != EditingState && currentIndex().isValid()) {
        // Typing over a cell starts afresh: the cell is cleared, the editor
        // opens and takes the key (or refuses it).
        item(currentRow(), currentColumn())->setText(QString());
        edit(currentIndex());
        // The same key is passed on to the new editor, so the first character goes through the
        // column's limit and character test like any other.
        if (QWidget *editor = indexWidget(currentIndex())) QApplication::sendEvent(editor, event);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool TRegisterGrid::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        watched == findChild<QAbstractButton *>()) {
        auto *corner = static_cast<QWidget *>(watched);
        QPainter painter(corner);
        DrawSection(painter, corner, corner->rect());
        DrawFixedText(painter, corner, corner->rect(), CornerText);
        // Returning true stops the button's own painting from drawing over the header look.
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

TRegisterTableEditor::TRegisterTableEditor(TProgramState &state, TRegisterTables &tables, int rows,
                                           int columns, QList<int> limits,
                                           std::function<bool(int, QChar)> accept, QWidget *parent)
    : QDialog(parent),
      StringGrid1(new TRegisterGrid(rows, columns, std::move(limits), std::move(accept), this)),
      State(state),
      Tables(tables) {
    // The window is not modal, so the main window stays usable while a table is open.
    setModal(false);
    auto *panel = new QWidget(this);
    panel->setObjectName("Panel1");
    btn1 = new QPushButton("OK", panel);
    btn1->setObjectName("btn1");
    btn2 = new QPushButton("Close", panel);
    btn2->setObjectName("btn2");
    btnDownLoad = new QPushButton("DownLoad", panel);
    btnDownLoad->setObjectName("btnDownLoad");
    btnDownLoad->setEnabled(false);
    // With auto-default off, Enter in the grid does not start a download.
    btnDownLoad->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    buttons->addStretch(1);
    buttons->addWidget(btnDownLoad);
    auto *main = new QVBoxLayout(this);
    main->addWidget(panel);
    main->addWidget(StringGrid1, 1);
    connect(btn1, &QPushButton::clicked, this, [this] {
        StringGrid1->CommitEdit();
        // The window stays open when the file could not be written, so no edit is lost.
        if (Store()) close();
    });
    connect(btn2, &QPushButton::clicked, this, [this] {
        StringGrid1->CommitEdit();
        close();
    });
    connect(btnDownLoad, &QPushButton::clicked, this, [this] {
        if (!DownloadSession) return;
        const auto work = [this] {
            StringGrid1->CommitEdit();
            // The && means the download runs only after the tables have been stored.
            return Store() && DownloadSession();
        };
        // RunSession, when set, receives the work to run; without it, the work runs directly.
        if (RunSession)
            RunSession(work);
        else
            work();
    });
}

bool TRegisterTableEditor::Store() {
    // The edits go into a copy, so a failed write leaves Tables as they were and the grid still
    // holds the operator's text.
    TRegisterTables stored = Tables;
    StoreInto(stored);
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    WriteSettings(ini, stored);
    if (!SettingsSaved(this, batch, ini, State.Texts.MessageTexts)) return false;
    Tables = stored;
    return true;
}

void TRegisterTableEditor::SetDownload(std::function<bool()> downloadSession) {
    DownloadSession = std::move(downloadSession);
    // The button is usable only while a download session is set; an empty function disables it
    // again.
    btnDownLoad->setEnabled(bool(DownloadSession));
}

void TRegisterTableEditor::Open() {
    // The titles are set again on every opening, so texts loaded since construction are shown.
    ShowTitles();
    show();
    raise();
    activateWindow();
}

TTariffEditor::TTariffEditor(TProgramState &state, TRegisterTables &tables, QWidget *parent)
    : TRegisterTableEditor(
          state, tables, TariffCount + 1, 2, {state.Texts.TariffLimits.value(1, 1)},
          [](int, QChar c) { return IsTariffLetter(c); }, parent) {
    setObjectName("frm_TariffTaxMsg");
    setWindowTitle("Tariff Tax Message");
    ShowTitles();
    ShowTable();
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    resize(320, 560);
}

void TTariffEditor::ShowTitles() {
    const TSharedTexts &t = State.Texts;
    QStringList rows;
    // Each tariff's row is titled with the first description, a space and its name, followed by
    // two rows titled with the second and third descriptions.
    for (QChar name : TariffNames) rows << t.TariffDes.value(0) + ' ' + name;
    rows << t.TariffDes.value(1) << t.TariffDes.value(2);
    StringGrid1->SetTitles(t.TariffTitles, rows);
}

void TTariffEditor::StoreInto(TRegisterTables &tables) const {
    for (int row = 1; row <= TariffCount; ++row) {
        // Only the first character counts, upper-cased through code page 1250. An empty cell
        // leaves that tariff's byte as it was.
        const QString letter = UpperCase1250(StringGrid1->Cell(row, 1));
        if (!letter.isEmpty()) tables.Tariff[size_t(row - 1)] = uint8_t(letter[0].toLatin1());
    }
}

void TTariffEditor::WriteSettings(TIniFile &ini, const TRegisterTables &tables) const {
    WriteTariffTable(ini, tables);
}

void TTariffEditor::ShowTable() {
    for (int row = 1; row <= TariffCount; ++row) {
        const uint8_t letter = Tables.Tariff[size_t(row - 1)];
        // A zero byte shows as an empty cell.
        StringGrid1->SetCell(row, 1, letter ? QString(QChar(letter)) : QString());
    }
}

TCarsEditor::TCarsEditor(TProgramState &state, TRegisterTables &tables, QWidget *parent)
    : TRegisterTableEditor(state, tables, CarsSent + 1, 3, state.Texts.Cars.Limits, {}, parent) {
    setObjectName("frmCarMsg");
    setWindowTitle("Car Message");
    ShowTitles();
    ShowTable();
    // The first data column is set to the width of twelve 'W' characters; the last column takes
    // the rest.
    StringGrid1->setColumnWidth(0, StringGrid1->fontMetrics().horizontalAdvance(QString(12, u'W')));
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    resize(420, 560);
}

void TCarsEditor::ShowTitles() {
    QStringList rows;
    for (int r = 1; r <= CarsSent; ++r) rows << QString::number(r);
    StringGrid1->SetTitles(State.Texts.Cars.Titles, rows);
}

// Rows beyond the grid (97..100, which the register never takes) keep the
// texts SYSTEM.CFG gave them; every row gets its number, as a later start
// reads it.
void TCarsEditor::StoreInto(TRegisterTables &tables) const {
    for (int row = 1; row <= CarsSent; ++row)
        tables.Cars[size_t(row - 1)] = {row - 1, StringGrid1->Cell(row, 1),
                                        StringGrid1->Cell(row, 2)};
    for (int row = CarsSent + 1; row <= CarCount; ++row)
        tables.Cars[size_t(row - 1)].Number = row - 1;
}

void TCarsEditor::WriteSettings(TIniFile &ini, const TRegisterTables &tables) const {
    // Only the first CarsSent entries are passed as the count to write.
    WriteCarTable(ini, tables, CarsSent);
}

void TCarsEditor::ShowTable() {
    for (int row = 1; row <= CarsSent; ++row) {
        const TCarEntry &car = Tables.Cars[size_t(row - 1)];
        StringGrid1->SetCell(row, 1, car.Id);
        StringGrid1->SetCell(row, 2, car.CarNo);
    }
}
