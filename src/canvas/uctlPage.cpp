#include "canvas/uctlPage.h"
#include "model/modModels.h"
#include <QKeyEvent>

namespace qv {

struct uctlPage::tKindArray {};

uctlPage::uctlPage(QWidget* parent) : QWidget(parent) {}
uctlPage::~uctlPage() = default;

void uctlPage::SetCanvasSize(qint32, qint32) {}
void uctlPage::GetStatePicCanvas(qint32, qint32, bool&, bool&) {}
void uctlPage::SetCenterPicCanvas(qint32, qint32, qint32&, qint32&, bool) {}
void uctlPage::ChangeVScrollBar(qint32) {}
void uctlPage::ChangeHScrollBar(qint32) {}
void uctlPage::RefreshCanvas() {}
void uctlPage::AllRefresh() {}
void uctlPage::DragInit() {}
void uctlPage::HandlesTypeByLocked(bool) {}
void uctlPage::ShowHandles(bool) {}
void uctlPage::DrawImageRect(qint32, const clsRect*) {}
void uctlPage::ReentrySubClass() {}
void uctlPage::ReleaseSubClass() {}
void uctlPage::ReentrySubClassControl(qint32, qint32) {}
bool uctlPage::ReleaseSubClassControl(qint32) { return false; }
void uctlPage::ReentryMssageHook() {}
void uctlPage::ReleaseMessageHook() {}
QWidget* uctlPage::LoadControl(qint32, qint32) { return nullptr; }
qint32 uctlPage::GetCtrlEmptyNo(qint32) { return 0; }
QWidget* uctlPage::GetCurrentControl() const { return m_ctlCurrent; }
void uctlPage::ClearCurrentControl() { m_ctlCurrent = nullptr; }
QWidget* uctlPage::GetControlFromHwnd(qint32) const { return nullptr; }
qint32 uctlPage::GetClsTypeFromControl(QWidget*) const { return -1; }
void uctlPage::ClearOptionGroup(QWidget*) {}
CtrlRef uctlPage::NewControlBySelectType(qint32 eSelectType) const { return CreateModelOfKind(eSelectType); }
void uctlPage::ShapeInImageStartPos(clsObject*, qint32, qint32) {}
void uctlPage::ShapeInImageEndPos(clsObject*, qint32, qint32) {}
QList<QWidget*> uctlPage::GetControls() const { return {}; }
void uctlPage::SetPropertyValue(const QString&, const QVariant&) {}
void uctlPage::SetSubClassHwndList(qint32 lHwnd) { m_lSubClassHwnds.append(lHwnd); }
bool uctlPage::UnloadLiveControl(QWidget*) { return false; }
bool uctlPage::MouseState() const { return false; }
qint32 uctlPage::CommandHandle() const { return 0; }
void uctlPage::ReleaseHeldCommand() {}
QWidget* uctlPage::HandleBox(int) const { return nullptr; }
QWidget* uctlPage::ArrayElement(qint32, qint32) const { return nullptr; }
void uctlPage::ConnectLiveSignals(QWidget*, qint32) {}
void uctlPage::EmitKeyDown(QWidget*, qint32, qint16, qint16) {}
uctlImage* uctlPage::ImageOfModel(clsObject*) const { return nullptr; }
bool uctlPage::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }
void uctlPage::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void uctlPage::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

} // namespace qv
