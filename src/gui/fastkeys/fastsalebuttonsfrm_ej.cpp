#include "fastsalebuttonsfrm_ej.h"
#include "fastkeywindow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "fastkeys/fastkeystore.h"
#include "settings/inifile.h"
#include "settings/settingsedits.h"
#include "text/helpers.h"

namespace {

constexpr int CodeLimit = 13;
constexpr int ClientWidth = 1217;

bool IsCode(int column) {
    return column >= TFastKeyRecords::Barcode1 && column < TFastKeyRecords::FieldCount;
}

// Whether a record's field takes edits under its kind.
bool Editable(const TFastKeyRecords::TRecord &r, int column) {
    const int kind = TFastKeyRecords::KindOf(r.KeyType);
    if (column == TFastKeyRecords::KeyType) return true;
    if (column == TFastKeyRecords::Sign) return kind > 0;
    if (IsCode(column)) return kind > 0 && column - TFastKeyRecords::Barcode1 < SlotsOfKind(kind);
    return false;
}

}  // namespace

void TFastKeyRecords::Clear() {
    beginResetModel();
    Records.clear();
    endResetModel();
}

void TFastKeyRecords::Append(const TRecord &record) {
    const int row = Count();
    beginInsertRows({}, row, row);
    Records.push_back(record);
    endInsertRows();
}

int TFastKeyRecords::KindOf(const QString &keyType) {
    return !keyType.isEmpty() && IsDigit(keyType[0]) ? keyType[0].digitValue() : 0;
}

int TFastKeyRecords::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Count();
}

int TFastKeyRecords::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : FieldCount;
}

QVariant TFastKeyRecords::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    const TRecord &r = Records[size_t(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (column == DepNo) return r.DepNo;
        if (column == KeyType) return r.KeyType;
        if (IsCode(column)) return r.Barcode[size_t(column - Barcode1)];
        return {};
    }
    if (role == Qt::CheckStateRole && column == Sign) return r.Sign ? Qt::Checked : Qt::Unchecked;
    // The key number is the grid's fixed column.
    if (role == Qt::BackgroundRole && column == DepNo) return QPalette().color(QPalette::Button);
    if (role == Qt::ForegroundRole && column == DepNo) return QColor(0, 0, 128);
    // A field the kind does not use shows what the table keeps, greyed.
    if (role == Qt::ForegroundRole && column != DepNo && !Editable(r, column))
        return QColor(Qt::gray);
    return {};
}

bool TFastKeyRecords::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TRecord &r = Records[size_t(index.row())];
    const int column = index.column();
    if (column == Sign && role == Qt::CheckStateRole) {
        r.Sign = value.toInt() == Qt::Checked;
    } else if (column == KeyType && role == Qt::EditRole) {
        // Only a kind text, or the empty text that an unknown kind shows.
        const QString text = value.toString();
        if (!text.isEmpty() && !KeyTypeTexts().contains(text)) return false;
        r.KeyType = text;
        // The kind decides which fields of the record take edits.
        emit dataChanged(this->index(index.row(), Sign), this->index(index.row(), FieldCount - 1));
    } else if (IsCode(column) && role == Qt::EditRole) {
        r.Barcode[size_t(column - Barcode1)] = value.toString();
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TFastKeyRecords::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TRecord &r = Records[size_t(index.row())];
    if (!Editable(r, index.column())) return f;
    return f | (index.column() == Sign ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant TFastKeyRecords::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case DepNo:
        case KeyType:
        case Sign:
            return Titles.value(section);
        default:
            return Titles.value(Barcode1).arg(section - Barcode1 + 1);
    }
}

QWidget *TFastKeyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const {
    if (index.column() == TFastKeyRecords::KeyType) {
        // The four kinds and no other text.
        auto *list = new QComboBox(parent);
        list->setObjectName("KeyTypeList");
        list->setEditable(false);
        list->addItems(KeyTypeTexts());
        // A choice counts at once: the kind decides which fields take edits.
        connect(list, &QComboBox::activated, this,
                [this, list] { emit const_cast<TFastKeyDelegate *>(this)->commitData(list); });
        return list;
    }
    if (IsCode(index.column())) {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName("BarcodeEdit");
        edit->setFrame(false);
        SetTypingLimit(edit, CodeLimit, [](QChar c) { return IsDigit(c); });
        return edit;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TFastKeyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        list->setCurrentIndex(KeyTypeTexts().indexOf(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TFastKeyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const {
    if (auto *list = qobject_cast<QComboBox *>(editor)) {
        // No choice made keeps the text (an unknown kind stays empty).
        if (list->currentIndex() >= 0) model->setData(index, list->currentText());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

TJournalFastKeyEditor::TJournalFastKeyEditor(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    auto *panel = SetUpFastKeyWindow(this, "FastSaleButtonsfrm_EJ", btn1, btn2);

    dxFastKey = new TFastKeyRecords(this);
    dxFastKey->setObjectName("dxFastKey");
    dxFastKey->Titles = State.Texts.FastEJTitles;
    wwDBGroupDta1 = new QTableView(this);
    wwDBGroupDta1->setObjectName("wwDBGroupDta1");
    wwDBGroupDta1->setModel(dxFastKey);
    wwDBGroupDta1->setItemDelegate(new TFastKeyDelegate(wwDBGroupDta1));
    wwDBGroupDta1->verticalHeader()->hide();
    wwDBGroupDta1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGroupDta1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    QHeaderView *header = wwDBGroupDta1->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    // Display widths in characters, as the fields were laid out; the code
    // columns share what is left of the window's width.
    const int ch = wwDBGroupDta1->fontMetrics().horizontalAdvance(u'0');
    const auto width = [ch](int chars) { return chars * ch + 12; };
    const int fixed = width(6) + width(15) + width(5);
    // On a screen narrower than the window it takes the screen's width and
    // the codes scroll sideways.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int clientWidth =
        screen ? std::min(ClientWidth, screen->availableGeometry().width() - 16) : ClientWidth;
    const int codes = std::max(
        width(CodeLimit), (clientWidth - 2 * wwDBGroupDta1->frameWidth() - fixed) / FastKeySlots);
    wwDBGroupDta1->setColumnWidth(TFastKeyRecords::DepNo, width(6));
    wwDBGroupDta1->setColumnWidth(TFastKeyRecords::KeyType, width(15));
    wwDBGroupDta1->setColumnWidth(TFastKeyRecords::Sign, width(5));
    for (int k = 0; k < FastKeySlots; ++k)
        wwDBGroupDta1->setColumnWidth(TFastKeyRecords::Barcode1 + k, codes);
    wwDBGroupDta1->verticalHeader()->setDefaultSectionSize(wwDBGroupDta1->fontMetrics().height() +
                                                           10);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(panel);
    main->addWidget(wwDBGroupDta1, 1);
    setFixedSize(clientWidth, 373);

    connect(btn1, &QPushButton::clicked, this, [this] {
        // An edit in progress counts.
        if (QWidget *editor = wwDBGroupDta1->indexWidget(wwDBGroupDta1->currentIndex()))
            emit wwDBGroupDta1->itemDelegate()->commitData(editor);
        if (Store()) close();
    });
    connect(btn2, &QPushButton::clicked, this, &QDialog::close);
}

void TJournalFastKeyEditor::Open() {
    if (!isVisible()) {
        ShowRecords();
        show();
    }
    raise();
    activateWindow();
}

TFastKeyRecords::TRecord TFastKeyRecords::Of(int number, const TSignEJ &key) {
    TRecord r;
    r.DepNo = number;
    r.KeyType = KeyTypeTexts().value(key.KeyType);  // empty for an unknown kind
    r.Sign = key.Sign == 1;
    r.Barcode = key.Barcode;
    return r;
}

void TJournalFastKeyEditor::ShowRecords() {
    // An editor left open from an earlier showing goes with the old records.
    if (QWidget *editor = wwDBGroupDta1->indexWidget(wwDBGroupDta1->currentIndex()))
        emit wwDBGroupDta1->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    wwDBGroupDta1->setUpdatesEnabled(false);
    dxFastKey->Titles = State.Texts.FastEJTitles;
    dxFastKey->Clear();
    for (int i = 1; i <= FastKeyCount; ++i) {
        dxFastKey->Append(TFastKeyRecords::Of(i, State.FastKeys.FastKeysEJ[size_t(i - 1)]));
    }
    wwDBGroupDta1->setCurrentIndex(dxFastKey->index(0, TFastKeyRecords::KeyType));
    wwDBGroupDta1->setUpdatesEnabled(true);
}

bool TJournalFastKeyEditor::Store() {
    std::array<TSignEJ, FastKeyCount> keys = State.FastKeys.FastKeysEJ;
    for (int i = 0; i < FastKeyCount && i < dxFastKey->Count(); ++i) {
        const TFastKeyRecords::TRecord &r = dxFastKey->Record(i);
        TSignEJ &key = keys[size_t(i)];
        // A row the operator left alone keeps its kind, codes and sign as the
        // table has them (a sign byte as read); one whose kind the list
        // cannot show (an empty entry as read) keeps its key number too.
        const bool untouched = r == TFastKeyRecords::Of(i + 1, key);
        if (untouched && KeyTypeTexts().value(key.KeyType).isEmpty()) continue;
        key.DepNo = i + 1;
        if (untouched) continue;
        key.KeyType = TFastKeyRecords::KindOf(r.KeyType);
        // A group takes neither codes nor the sign; the other kinds their
        // slots and the sign. Slots beyond the kind keep what they hold.
        if (key.KeyType == 0) continue;
        for (int s = 0; s < SlotsOfKind(key.KeyType); ++s)
            key.Barcode[size_t(s)] = r.Barcode[size_t(s)];
        key.Sign = r.Sign ? 1 : 0;
    }
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    WriteFastKeysEJ(ini, keys);
    if (!SettingsSaved(this, batch, ini, State.Texts.MessageTexts)) return false;
    State.FastKeys.FastKeysEJ = keys;
    return true;
}
