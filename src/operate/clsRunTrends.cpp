/*
 * Gives run mode two ways to open trend windows: an application-wide event filter turns a context
 * menu on a bound control into a "Trend" entry, and the menu-bar action runs a picker. Both end in
 * OpenTrend, which needs the history that History opens once and caches until design mode. Opened
 * windows are tracked through QPointer, so ones already deleted drop out of Windows(), and the
 * remaining ones are closed on leaving run mode or deleted with this object.
 */
#include "operate/clsRunTrends.h"
#include "operate/modBoundElements.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "runtime/IRunHost.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {
namespace {

void Tell(const QString& text) {
    MessageRequest m;
    m.strPrompt = text;
    m.strTitle = LStr(8158);
    m.lButtons = MsgBox::Exclamation;
    clsMessageService::Instance().Show(m);
}

TrendSeriesSpec SpecOf(const BoundElement& b) {
    TrendSeriesSpec s;
    s.lElement = b.lElement;
    // The element number is always shown, e.g. element 12 named "Tank level" lists as "Tank level
    // (#12)".
    s.strName = QStringLiteral("%1 (#%2)").arg(b.Name()).arg(b.lElement);
    return s;
}

} // namespace

clsRunTrends::clsRunTrends(QMainWindow& window, const IRunHost& host)
    : QObject(&window), m_window(window), m_host(host) {
    m_menu = window.menuBar()->addMenu(LStr(8150));
    m_menu->setObjectName(QStringLiteral("mnuTrend"));
    m_actTrend = m_menu->addAction(LStr(8151));
    m_actTrend->setObjectName(QStringLiteral("actTrend"));
    connect(m_actTrend, &QAction::triggered, this, [this] { PickAndOpen(); });
    m_menu->menuAction()->setVisible(false);
    // The filter is installed on the application, so context-menu events of every widget pass
    // through eventFilter; it is removed in the destructor.
    qApp->installEventFilter(this);
}

clsRunTrends::~clsRunTrends() {
    qApp->removeEventFilter(this);
    // Windows already deleted leave a null QPointer, and data() then gives null.
    for (const QPointer<frmTrend>& w : std::as_const(m_windows)) delete w.data();
}

void clsRunTrends::SetRunMode(bool run) {
    m_bRun = run;
    m_menu->menuAction()->setVisible(run);
    if (run) return;
    // Design mode shows nothing of run mode; the history is looked up afresh next time.
    for (const QPointer<frmTrend>& w : std::as_const(m_windows))
        if (w) w->close();
    // With the list emptied and the history reset, the next run mode starts with no windows and
    // opens the history afresh.
    m_windows.clear();
    m_history.reset();
}

QList<frmTrend*> clsRunTrends::Windows() const {
    QList<frmTrend*> out;
    for (const QPointer<frmTrend>& w : m_windows)
        if (w) out.append(w.data());
    return out;
}

HistoryRef clsRunTrends::History() {
    if (m_history) return m_history;
    const QString url = HistoryUrlOrDefault(m_strHistoryUrl);
    // A missing sqlite file is reported instead of opened, so looking never creates it. m_history
    // stays null, so every later call checks again and tells again.
    if (url.startsWith(QLatin1String("sqlite:")) && !QFileInfo::exists(url.mid(7))) {
        Tell(LFormat(8155, RedactHistoryUrl(url)));
        return nullptr;
    }
    try {
        m_history = OpenHistory(url, 2000);
    } catch (const clsError& e) {
        Tell(LFormat(8156, RedactHistoryUrl(url), e.Description()));
    }
    return m_history;
}

QList<TrendSeriesSpec> clsRunTrends::SeriesOfControl(QWidget* widget) const {
    QList<TrendSeriesSpec> out;
    const CtrlRef model = ModelOfWidget(m_host, widget);
    if (!model) return out;
    for (const BoundElement& b : BoundElementsOf(*model, model->m_strKey)) out.append(SpecOf(b));
    return out;
}

frmTrend* clsRunTrends::OpenTrend(const QList<TrendSeriesSpec>& series) {
    // An empty selection returns null without any message; a missing history returns null after
    // History has already told the user.
    if (series.isEmpty()) return nullptr;
    const HistoryRef history = History();
    if (!history) return nullptr;
    auto* w = new frmTrend(history, &m_window);
    for (const TrendSeriesSpec& s : series) w->AddSeries(s);
    w->ShowLast(3600000);
    // Kept as a QPointer, so a window deleted on close simply drops out of Windows().
    m_windows.append(w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmTrend* clsRunTrends::PickAndOpen() {
    if (!m_bRun) return nullptr;
    QDialog dlg(&m_window);
    dlg.setObjectName(QStringLiteral("TrendPicker"));
    dlg.setWindowTitle(LStr(8152));
    auto* lay = new QVBoxLayout(&dlg);
    auto* hint = new QLabel(LFormat(8157, frmTrend::kMaxSeries), &dlg);
    hint->setWordWrap(true);
    lay->addWidget(hint);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("TrendVariables"));
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    hint->setBuddy(list);
    QSet<qint32> listed;
    QList<TrendSeriesSpec> specs;
    for (const BoundElement& b : BoundElementsOfPanel(m_host)) {
        listed.insert(b.lElement);
        specs.append(SpecOf(b));
    }
    // The recorded elements too, when there is a history; opening the trend
    // says why when there is none.
    QSet<qint32> recorded;
    const QString url = HistoryUrlOrDefault(m_strHistoryUrl);
    // This is the same existence check as History, but silent: a failure here only leaves out the
    // recorded elements, and OpenTrend reports the problem later.
    if (m_history || !url.startsWith(QLatin1String("sqlite:")) || QFileInfo::exists(url.mid(7))) {
        try {
            if (!m_history) m_history = OpenHistory(url, 2000);
            for (qint32 e : m_history->Elements()) recorded.insert(e);
        } catch (const clsError&) {
            m_history.reset();
        }
    }
    for (qint32 e : std::as_const(recorded))
        if (!listed.contains(e)) specs.append(TrendSeriesSpec{e, QStringLiteral("#%1").arg(e), QString()});
    for (const TrendSeriesSpec& s : std::as_const(specs)) {
        // Rows follow specs one to one, so row r is specs[r] when reading the choice. A bound
        // element that is also recorded gets the suffix too.
        auto* item = new QListWidgetItem(recorded.contains(s.lElement) ? s.strName + QStringLiteral("  ") + LStr(8154)
                                                                        : s.strName, list);
        item->setData(Qt::UserRole, s.lElement);
    }
    // NoUpdate makes the first row current for the keyboard without selecting it.
    if (list->count() > 0) list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    lay->addWidget(list, 1);
    auto* numberLabel = new QLabel(LStr(8153), &dlg);
    auto* number = new QSpinBox(&dlg);
    number->setObjectName(QStringLiteral("TrendElement"));
    number->setRange(-1, 1000000);
    number->setSpecialValueText(QStringLiteral(" "));
    number->setValue(-1);
    numberLabel->setBuddy(number);
    lay->addWidget(numberLabel);
    lay->addWidget(number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, &dlg, [&dlg, list](QListWidgetItem* item) {
        item->setSelected(true); // Enter or a double click on a row takes it too
        dlg.accept();
    });
    lay->addWidget(buttons);
    list->setFocus();
    if (clsMessageService::Instance().ExecDialog(dlg) != QDialog::Accepted) return nullptr;
    QList<TrendSeriesSpec> chosen;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected()) chosen.append(specs[r]);
    if (number->value() >= 0) chosen.append(TrendSeriesSpec{number->value(), QString(), QString()});
    // Rows come first in list order and the typed number last, so the typed number is the first
    // one cut when more than kMaxSeries are chosen.
    if (chosen.size() > frmTrend::kMaxSeries) chosen.resize(frmTrend::kMaxSeries);
    return OpenTrend(chosen);
}

bool clsRunTrends::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu || !m_bRun) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets inside the main window count; trend windows and dialogs keep their normal
    // menus.
    if (!widget || widget->window() != &m_window) return false;
    const QList<TrendSeriesSpec> series = SeriesOfControl(widget);
    // Returning false lets an unbound control show its own context menu.
    if (series.isEmpty()) return false;
    auto* e = static_cast<QContextMenuEvent*>(event);
    QMenu menu(&m_window);
    menu.setObjectName(QStringLiteral("mnuControlTrend"));
    QAction* trend = menu.addAction(LStr(8150));
    trend->setObjectName(QStringLiteral("actControlTrend"));
    menu.setActiveAction(trend); // Enter opens it at once
    QPoint at = e->globalPos();
    // A menu opened from the keyboard appears at the widget's centre.
    if (e->reason() == QContextMenuEvent::Keyboard) at = widget->mapToGlobal(widget->rect().center());
    if (menu.exec(at) == trend) OpenTrend(series);
    // The event is consumed so the widget does not also show its own menu.
    return true;
}

} // namespace qv
