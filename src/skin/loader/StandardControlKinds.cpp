// The kinds of control built of the skinned controls and plain Qt widgets:
// how each is made and what its element sets.
#include "controls/BitmapFile.h"
#include "controls/CBitmapSlider.h"
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSheetCtrlEx.h"
#include "controls/CSkinListCtrl.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/CSkinPropPage.h"
#include "skin/dialogs/CSkinStatic.h"
#include "skin/loader/CControlKindTable.h"
#include "skin/loader/CControlRequest.h"
#include "skin/loader/CSkinDiagnostics.h"
#include "skin/loader/CSkinElement.h"
#include "skin/model/CSkin.h"
#include "skin/xml/CXmlNode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <optional>

namespace skin
{

namespace
{

// As 0xRRGGBB without alpha, used where an element gives no "transcolor"; Opaque() adds the alpha.
constexpr unsigned kDefaultTransparent = 0xFF00FF;

// The radio group the last radio button joined, in any skin: a radio button
// right after another one joins it when they share a parent.
QPointer<QButtonGroup> g_radioGroup;

// Drops whatever lies above the 24 colour bits and sets full alpha: 0xFF00FF becomes 0xFFFF00FF.
QRgb Opaque(unsigned colour)
{
    return 0xFF000000u | (colour & 0xFFFFFF);
}

// Gives the horizontal flag alone; callers add the vertical one themselves, so "middle" or
// "bottom" in a "textalign" has no effect through here.
Qt::Alignment HorizontalOf(const Alignment &alignment)
{
    switch (alignment.horizontal) {
    case HAlign::Centre:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The column format of a list column: 0 left, 1 right, 2 centre.
int ColumnFormatOf(const Alignment &alignment)
{
    // Right and centre have the opposite order in HAlign, so a cast of the enumerator would swap
    // them.
    switch (alignment.horizontal) {
    case HAlign::Centre:
        return 2;
    case HAlign::Right:
        return 1;
    default:
        return 0;
    }
}

// Reports a Qt widget's event to its dialog as a control's own report would.
void Forward(CSkinDialog *dialog, QObject *source, int code)
{
    // The source pointer is what tells the dialog which control reported, as the numeric fields
    // are sent as 0.
    dialog->OnControlEvent(controls::ControlEvent{0, code, source, 0, 0});
}

// The locale's time format with seconds and without the time zone.
QString TimeFormat()
{
    // The long format is taken because the short one usually lacks seconds. Removing the zone
    // letter can leave a blank at the end, which trimmed() takes off: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// Makes both the push and the check form of the picture button; they differ in the style given to
// the constructor. The lambda does what a new button needs, and the pictures are set afterwards on
// whatever Create() returned.
QWidget *MakeImageButton(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const int kind = r.Kind();
    const QString &name = r.Name();
    QRect rect = r.Rect();
    // One side of 0 resets both: 0 x 40 becomes 1 x 1 at the same position, not 1 x 40.
    if (rect.width() == 0 || rect.height() == 0)
        rect.setSize(QSize(1, 1));
    const auto style =
        kind == kKindImgCheckBox ? controls::CImgButton::Style::Check : controls::CImgButton::Style::Push;
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *button = new controls::CImgButton(name, style, parent, static_cast<int>(number));
        // Tab reaches the button, but a click does not move the focus to it.
        button->setFocusPolicy(Qt::TabFocus);
        button->setGeometry(rect);
        button->SetEventSink(&r.Window());
        return button;
    });
    // The class of the returned window is tested, not assumed. A window of another class, or null,
    // goes back to the caller without pictures. The other makers keep the same rule.
    auto *button = dynamic_cast<controls::CImgButton *>(window);
    if (!button)
        return window;
    for (const CXmlNode *stateNode : e.Children(u"state")) {
        const CSkinElement state(*stateNode, r.Diagnostics());
        const QString type = state.Text(u"type");
        // An absent type means the normal state without a report; an unknown one means it too but
        // is reported.
        int index = controls::CImgButton::kStateNormal;
        if (type == QLatin1String("hover"))
            index = controls::CImgButton::kStateHover;
        else if (type == QLatin1String("click"))
            index = controls::CImgButton::kStateClick;
        else if (type == QLatin1String("disable"))
            index = controls::CImgButton::kStateDisable;
        else if (!type.isEmpty() && type != QLatin1String("normal"))
            r.Report(*stateNode, QStringLiteral("type"),
                     QStringLiteral("unknown state \"%1\" (taken as the normal state)").arg(type));
        // A picture that does not load is null and is still handed to the button for that state.
        // LoadBitmap() gets the state's own node, so a report points at that state and not at the
        // button.
        const QImage picture = r.LoadBitmap(*stateNode, QStringLiteral("src"), state.Text(u"src"));
        // Each state names its own transparent colour; one given on the button element is not
        // consulted here.
        button->SetStateImage(index, picture, Opaque(state.Colour(u"transcolor", kDefaultTransparent)));
    }
    return button;
}

// Makes a text field, which becomes a spin box when the element has at least two <range> children.
QWidget *MakeEdit(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *edit = new controls::CEditEx(parent, static_cast<int>(number));
        edit->SetEventSink(&r.Window());
        return edit;
    });
    auto *edit = dynamic_cast<controls::CEditEx *>(window);
    if (!edit)
        return window;
    edit->Edit()->setFrame(e.Boolean(u"border"));
    edit->Edit()->setAlignment(HorizontalOf(e.Align(u"textalign")) | Qt::AlignVCenter);
    // The value serves twice: its first character is the mask and its length the text limit.
    // "****" masks with '*' and sets a limit of 4.
    const QString password = e.Text(u"password");
    if (!password.isEmpty()) {
        edit->SetPasswordChar(password.front());
        edit->SetLimitText(static_cast<int>(password.size()));
    }
    edit->SetReadOnly(e.Boolean(u"readonly"));
    edit->SetWindowText(e.Content());
    const QList<CXmlNode *> ranges = e.Children(u"range");
    // The first and last ranges are the bounds and those between are ignored: 1, 5, 10 gives 1 to
    // 10. They are taken in document order, without sorting, and a bound without digits counts as
    // 0.
    if (ranges.size() >= 2) {
        const int minimum = ParseInteger(&ranges.front()->Value(), 0);
        const int maximum = ParseInteger(&ranges.back()->Value(), 0);
        edit->SetSpinMode(true);
        edit->SetSpinLimits(minimum, maximum);
        // The number starts at the lower bound, so it is set after the limits.
        edit->SetSpinNumber(minimum);
    } else if (ranges.size() == 1) {
        r.Report(*ranges.front(), QString(),
                 QStringLiteral("one <range> makes no spin box: it needs two or more"));
    }
    return edit;
}

QWidget *MakeStatic(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const QString caption = e.Content();
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *label = new CSkinStatic(caption, parent, number);
        label->SetEventSink(&r.Window());
        return label;
    });
    auto *label = dynamic_cast<CSkinStatic *>(window);
    if (!label)
        return window;
    // Set again although the constructor had it, so that the caption also reaches a label that
    // Create() did not build just now.
    label->setText(caption);
    label->SetNotify(e.Boolean(u"notify"));
    label->setAlignment(HorizontalOf(e.Align(u"textalign")) | Qt::AlignTop);
    return label;
}

// Makes a list and its columns. The display flags are applied on each call, the columns only while
// the list has none.
QWidget *MakeList(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *list = new controls::CSkinListCtrl(parent);
        list->SetControlNumber(static_cast<int>(number));
        list->SetEventSink(&r.Window());
        list->setFocusPolicy(Qt::StrongFocus);
        return list;
    });
    auto *list = dynamic_cast<controls::CSkinListCtrl *>(window);
    if (!list)
        return window;
    list->SetShowSelectionAlways(true);
    list->SetHeaderVisible(e.Boolean(u"header"));
    list->SetFitLastColumn(e.Boolean(u"autosize"));
    list->EnableSorting(e.Boolean(u"sort"));
    const QList<CXmlNode *> columns = e.Children(u"column");
    // A list that already has columns keeps them, so loading the skin again does not add a second
    // set.
    if (list->GetColumnCount() == 0) {
        for (const CXmlNode *columnNode : columns) {
            const CSkinElement column(*columnNode, r.Diagnostics());
            list->InsertColumn(column.Content(), column.Integer(u"width", 0),
                               ColumnFormatOf(column.Align(u"textalign")));
        }
    }
    return list;
}

// Makes a slider from up to three pictures, each named by a child element. One transparent colour,
// taken from the slider element itself, serves all of them.
QWidget *MakeSlider(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const QString &name = r.Name();
    const QRect &rect = r.Rect();
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *slider = new controls::CBitmapSlider(parent);
        slider->setWindowTitle(name);
        slider->SetControlNumber(static_cast<int>(number));
        slider->setFocusPolicy(Qt::StrongFocus);
        slider->setGeometry(rect);
        return slider;
    });
    auto *slider = dynamic_cast<controls::CBitmapSlider *>(window);
    if (!slider)
        return window;
    // The presence of the attribute switches transparency on. Without it the default colour is
    // still passed, but together with a false flag.
    const bool transparent = e.Has(u"transcolor");
    const QColor colour = QColor::fromRgb(Opaque(e.Colour(u"transcolor", kDefaultTransparent)));
    // A missing child gives a null picture and no report, so each of the three may be left out; a
    // child whose path does not load is reported by LoadBitmap().
    auto source = [&](QStringView child) {
        const CXmlNode *node = e.FirstChild(child);
        if (!node)
            return QImage();
        const CSkinElement picture(*node, r.Diagnostics());
        return r.LoadBitmap(*node, QStringLiteral("src"), picture.Text(u"src"));
    };
    const QImage channel = source(u"channel");
    const QImage active = source(u"active");
    const QImage thumb = source(u"thumb");
    slider->SetChannelImages(channel, active, transparent, colour);
    slider->SetThumbImage(thumb, transparent, colour);
    slider->EnableFocusFrame(false);
    if (e.Boolean(u"range")) {
        slider->SetRangeMode(true);
        // Minus half the thumb's width, rounded toward zero: a thumb 21 pixels wide gives -10, a
        // missing one 0. The thumb therefore has to be loaded before this point.
        const int margin = -(thumb.width() / 2);
        slider->SetThumbMargins(margin, 0, margin, 0);
    }
    return slider;
}

// Makes the sheet first and then has the request load each <page> into it, in document order, so a
// page finds its sheet already placed.
QWidget *MakeSheet(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const QRect &rect = r.Rect();
    QWidget *window = r.Create([&](QWidget *parent, quint32) -> QWidget * {
        auto *sheet = new controls::CSheetCtrlEx(parent);
        sheet->setFocusPolicy(Qt::TabFocus);
        sheet->setGeometry(rect);
        return sheet;
    });
    // The cast only checks the class, as LoadPage() takes a plain widget; pages are never loaded
    // into a window of another kind.
    if (!dynamic_cast<controls::CSheetCtrlEx *>(window))
        return window;
    for (const CXmlNode *page : e.Children(u"page"))
        r.LoadPage(*page, window);
    return window;
}

// Radio buttons and check boxes of the dark skin: an outlined mark that
// fills with the skin's accent when checked, large enough to see at once.
const char *const kIndicatorStyle = R"(
QRadioButton::indicator, QCheckBox::indicator { width: 12px; height: 12px; border: 2px solid #7A8290;
                                                background: #1C1F24; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator:hover, QCheckBox::indicator:hover { border-color: #A7AFBA; }
QRadioButton::indicator:checked { border-color: #3D9BFF;
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                                stop:0 #3D9BFF, stop:0.55 #3D9BFF, stop:0.6 #1C1F24, stop:1 #1C1F24); }
QCheckBox::indicator:checked { border-color: #3D9BFF; background: #3D9BFF; }
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { border-color: #3E444E; }
)";

// Makes radio buttons, check boxes, group boxes and push buttons. Besides building the widget it
// decides which radio buttons exclude each other and which marks start checked. Both depend on the
// kind of the control before, so the order of elements in the skin matters.
QWidget *MakeButton(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const int kind = r.Kind();
    const QString caption = e.Content();
    QWidget *window = r.Create([&](QWidget *parent, quint32) -> QWidget * {
        QWidget *made = nullptr;
        CSkinDialog *dialog = &r.Window();
        switch (kind) {
        case kKindRadio:
            made = new QRadioButton(caption, parent);
            break;
        case kKindGroupBox: {
            auto *box = new QGroupBox(caption, parent);
            // A frame over other controls: clicks go through it.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            made = box;
            break;
        }
        case kKindCheckBox:
            made = new QCheckBox(caption, parent);
            break;
        default:
            made = new QPushButton(caption, parent);
            break;
        }
        if (kind == kKindRadio || kind == kKindCheckBox)
            made->setStyleSheet(QString::fromLatin1(kIndicatorStyle));
        // A group box is no QAbstractButton, so it gets neither the focus policy nor the click
        // report.
        if (auto *button = qobject_cast<QAbstractButton *>(made)) {
            button->setFocusPolicy(Qt::StrongFocus);
            // Connected where the widget is built, so a widget is connected once however often its
            // settings are applied. The button is also the context object, which ends the
            // connection with it. clicked() is not emitted by setChecked(), so the initial marks
            // below are not reported as clicks.
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [dialog, button] { Forward(dialog, button, controls::kNotifyClicked); });
        }
        return made;
    });
    if (!window)
        return nullptr;
    if (auto *button = qobject_cast<QAbstractButton *>(window)) {
        button->setText(caption);
    } else if (auto *box = qobject_cast<QGroupBox *>(window)) {
        box->setTitle(caption);
        // The controls a group box frames are its siblings, not its children; at the bottom of the
        // stack it does not paint over them.
        box->lower();
    }
    const int previous = CSkin::PreviousControlKind();
    if (auto *radio = qobject_cast<QRadioButton *>(window)) {
        // A run of radio buttons forms one group, and any other kind ends it. Radio, radio, push
        // button, radio gives two groups, with the first and the last radio button checked.
        const bool startsGroup = previous != kKindRadio;
        QButtonGroup *group = g_radioGroup;
        // The remembered group may be gone, as it is deleted with its parent and the QPointer then
        // reads null, or may belong to another window. Either case needs a new group even within a
        // run.
        if (startsGroup || !group || group->parent() != radio->parentWidget()) {
            // The parent widget owns the group, so nothing here deletes it.
            group = new QButtonGroup(radio->parentWidget());
            group->setExclusive(true);
            g_radioGroup = group;
        }
        // A radio button loaded again can still be in the group of the earlier load. It has to
        // leave that one, or it would go on excluding its former neighbours.
        if (radio->group() != group) {
            if (QButtonGroup *old = radio->group())
                old->removeButton(radio);
            group->addButton(radio);
        }
        if (startsGroup)
            radio->setChecked(true);
    } else if (auto *check = qobject_cast<QCheckBox *>(window)) {
        // The first check box of a run starts checked; the ones right after it keep the state they
        // have.
        if (previous != kKindCheckBox)
            check->setChecked(true);
    }
    return window;
}

// Makes a drop-down list whose entries are the texts of the <list> children, in document order.
QWidget *MakeComboBox(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    QWidget *window = r.Create([&](QWidget *parent, quint32) -> QWidget * {
        auto *combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->setFocusPolicy(Qt::StrongFocus);
        CSkinDialog *dialog = &r.Window();
        // activated() comes from the user's choice only, so clearing, filling and preselecting
        // below send nothing to the dialog.
        QObject::connect(combo, &QComboBox::activated, combo,
                         [dialog, combo] { Forward(dialog, combo, controls::kNotifyComboSelChanged); });
        return combo;
    });
    auto *combo = qobject_cast<QComboBox *>(window);
    if (!combo)
        return window;
    // A combo box loaded again gets the new list, not the new list added to the old.
    combo->clear();
    for (const CXmlNode *item : e.Children(u"list"))
        combo->addItem(item->Value());
    // Without entries there is nothing to select and the index stays at -1.
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return combo;
}

// Makes the date and the time field, which share a base class and thus the focus policy and the
// report. Everything is set inside the lambda, so a window that Create() returns without running
// it keeps the value it shows.
QWidget *MakeDateTime(CControlRequest &r)
{
    const int kind = r.Kind();
    QWidget *window = r.Create([&](QWidget *parent, quint32) -> QWidget * {
        QDateTimeEdit *edit = nullptr;
        // Both fields start at the present moment and use the formats of the current locale; only
        // the date has a calendar to open.
        if (kind == kKindDate) {
            edit = new QDateEdit(QDate::currentDate(), parent);
            edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
            edit->setCalendarPopup(true);
        } else {
            edit = new QTimeEdit(QTime::currentTime(), parent);
            edit->setDisplayFormat(TimeFormat());
        }
        edit->setFocusPolicy(Qt::StrongFocus);
        CSkinDialog *dialog = &r.Window();
        // Unlike clicked() or activated(), dateTimeChanged() also follows changes made by code.
        // Connecting after the value and format are set keeps the construction from being
        // reported.
        QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit,
                         [dialog, edit] { Forward(dialog, edit, controls::kNotifyDateTimeChanged); });
        return edit;
    });
    return window;
}

} // namespace

// Enters the makers above in the table of control kinds. A maker listed for several kinds tells
// them apart by the request's Kind(), so a kind added to such a maker also needs a branch there,
// or it gets the default form.
void RegisterStandardControlKinds()
{
    // The placement falls back to Rect; the kinds whose look comes from pictures name PictureSized
    // explicitly.
    const auto add = [](int kind, ControlMaker make, ControlPlacement placement = ControlPlacement::Rect) {
        CControlKindTable::Register(kind, ControlKindEntry{make, placement});
    };
    add(kKindImgButton, MakeImageButton, ControlPlacement::PictureSized);
    add(kKindImgCheckBox, MakeImageButton, ControlPlacement::PictureSized);
    add(kKindEditBox, MakeEdit);
    add(kKindStatic, MakeStatic);
    add(kKindListCtrl, MakeList);
    add(kKindSlider, MakeSlider, ControlPlacement::PictureSized);
    add(kKindSheet, MakeSheet);
    add(kKindRadio, MakeButton);
    add(kKindGroupBox, MakeButton);
    add(kKindButton, MakeButton);
    add(kKindCheckBox, MakeButton);
    add(kKindComboBox, MakeComboBox);
    add(kKindDate, MakeDateTime);
    add(kKindTime, MakeDateTime);
}

} // namespace skin
