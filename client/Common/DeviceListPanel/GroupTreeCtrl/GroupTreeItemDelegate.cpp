/*
 * Draws a row in layers: glyph, then text, then alarm dot, each between its own save and restore
 * so that pens and fonts don't leak into the next. Row facts are read through model roles, and the
 * tree mode given at construction picks the counters and whether dots show. Editing runs
 * createEditor, setEditorData and, on commit, setModelData, which stores the text under
 * RoleEditName and reports it through SignalEditFinished; RoleName is left alone.
 */
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeItemDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeDefine.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeLook.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeRules.h"
#include "Common/DeviceListPanel/GroupTreeCtrl/GroupTreeView.h"
#include "Common/LineEditPopup.h"
#include "vtl/DPrintLog.h"

namespace {
constexpr int kChannelShift = 20;
// Pixels held back from a department name besides the count's own width, so the count still fits
// behind an elided name.
constexpr int kNameReserve = 9;
}  // namespace

GroupTreeItemDelegate::GroupTreeItemDelegate(int iTreeMode, QObject* parent)
    : QStyledItemDelegate(parent), m_iTreeMode(iTreeMode)
{
}

GroupTreeItemDelegate::~GroupTreeItemDelegate() = default;

void GroupTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    // Null when the widget is of another class; the bold test below then fails and names stay
    // regular.
    const auto* view = qobject_cast<const GroupTreeView*>(widget);
    if (!widget)
        VTL_LOG("GroupTreeItemDelegate::paint", 2, "no widget");
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!style) {
        VTL_LOG("GroupTreeItemDelegate::paint", 2, "no style");
        return;
    }
    style = style->proxy();
    QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    QRect focusRect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
    const bool bChannel = index.data(RoleNodeType).toInt() == NodeChannel;
    const bool bSelected = opt.state & QStyle::State_Selected;
    const bool bOnline = index.data(RoleOnline).toInt() != 0;
    const bool bPlaying = index.data(RolePlaying).toBool();
    if (bChannel) {
        // setLeft keeps the right edge, so the width is set afterwards: a decoration starting at x
        // = 40 becomes 20 to 39. The text also starts 20 pixels earlier but keeps its right edge,
        // so it gains room.
        iconRect.setLeft(iconRect.left() - kChannelShift);
        iconRect.setWidth(kChannelShift);
        textRect.setLeft(textRect.left() - kChannelShift);
        focusRect.setLeft(focusRect.left() - kChannelShift);

        painter->save();
        QFont font = painter->font();
        font.setFamily(QString::fromLatin1(GroupTree::kIconFontFamily));
        painter->setFont(font);
        painter->setPen(GroupTreeLook::GlyphColor(bSelected, bOnline, bPlaying));
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->drawText(iconRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QString(GroupTreeLook::ChannelGlyph(bOnline, bPlaying)));
        painter->restore();
    }

    if (!opt.text.isEmpty()) {
        painter->save();
        if (bChannel) {
            QFont font = painter->font();
            // Channels with the located id are bold. The weight is set before measuring because
            // bold text is wider and must be elided by its own metrics.
            font.setBold(view && index.data(RoleId).toLongLong() == view->GetLocatedId());
            painter->setFont(font);
            painter->setPen(GroupTreeLook::ChannelTextColor(bSelected, bOnline, bPlaying));
            const QString text = QFontMetrics(font).elidedText(opt.text, Qt::ElideRight, textRect.width() - 5,
                                                               Qt::TextSingleLine);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            // A role of 0 is taken as no counter for this mode and shows as 0, instead of asking
            // the model for role 0, which is Qt::DisplayRole.
            const int onlineRole = GroupTreeRules::OnlineRoleOfMode(m_iTreeMode);
            const int countRole = GroupTreeRules::CountRoleOfMode(m_iTreeMode);
            const QString count = GroupTreeLook::CountText(onlineRole ? index.data(onlineRole).toInt() : 0,
                                                           countRole ? index.data(countRole).toInt() : 0);
            QFont countFont = painter->font();
            countFont.setPixelSize(12);
            const QFont nameFont = painter->font();
            const int w = QFontMetrics(countFont).horizontalAdvance(count);
            const QFontMetrics nameMetrics(nameFont);
            // The count is measured first and the name gets the rest: with 200 pixels and a 40
            // pixel count the name may take 151. n is the width after eliding, so the count
            // follows directly behind a short name.
            const QString name =
                nameMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width() - w - kNameReserve, Qt::TextSingleLine);
            const int n = nameMetrics.horizontalAdvance(name);
            painter->setFont(nameFont);
            painter->setPen(GroupTreeLook::GroupNameColor());
            painter->drawText(QRect(textRect.left(), textRect.top(), n, textRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, name);
            painter->setFont(countFont);
            painter->setPen(GroupTreeLook::GroupCountColor());
            painter->drawText(QRect(textRect.left() + n, textRect.top(), w, textRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, count);
        }
        painter->restore();
    }

    if (m_iTreeMode == GroupTree::kModeAlarm && index.data(RoleNewAlarm).toInt() > 0) {
        painter->save();
        painter->setPen(Qt::red);
        painter->setBrush(QBrush(Qt::red, Qt::SolidPattern));
        // iconRect is already shifted for channels, so the dot's place is reckoned from the moved
        // glyph.
        painter->drawEllipse(GroupTreeLook::DotCentre(bChannel, iconRect, textRect), GroupTreeLook::kDotRadius,
                             GroupTreeLook::kDotRadius);
        painter->restore();
    }
}

QWidget* GroupTreeItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                             const QModelIndex& /*index*/) const
{
    return new LineEditPopup(parent);
}

void GroupTreeItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* popup = qobject_cast<LineEditPopup*>(editor);
    if (!popup)
        return;
    // A name from an earlier edit wins; the model's own name is used when none is stored or the
    // stored one is empty.
    QString text = index.data(RoleEditName).toString();
    if (text.isEmpty())
        text = index.data(RoleName).toString();
    popup->SetText(text);
}

void GroupTreeItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* popup = qobject_cast<LineEditPopup*>(editor);
    // Only a name the user changed is written (closing an untouched editor renames nothing).
    if (!popup || !model || !popup->IsEdited())
        return;
    const QString oldText = index.data(RoleName).toString();
    QString newText = popup->GetText();
    // Emptied text falls back to the current name, so no blank replaces it; the signal still
    // fires, with both texts equal.
    if (newText.isEmpty())
        newText = oldText;
    model->setData(index, newText, RoleEditName);
    emit SignalEditFinished(index, newText, oldText);
}

void GroupTreeItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& /*index*/) const
{
    if (editor)
        editor->setGeometry(option.rect);
}
