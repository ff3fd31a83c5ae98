#pragma once
// clsPanel: the automation object a client creates to drive the main window, and
// its D-Bus face (interface "Quorvel._clsPanel" with its properties). It holds no
// panel state: every clsPanel of the process drives the one window through
// IPanelHost. The members here are the one place that knows what each member of
// the automation interface does; clsPanelService only routes calls to them and
// owns the objects (one per Create, released by Release or when the client leaves).
//
// Errors reach the client as D-Bus error replies: 387 as
// "Quorvel.Error.SetNotPermitted", 10 (OpenFile while a dialog is open) as
// "Quorvel.Error.DialogOpen", anything else the window lets through as
// "Quorvel.Error.Failed"; the message starts with the error number.
#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace qv {

class IPanelHost;

class clsPanel {
public:
    static inline const QString kInterface = QStringLiteral("Quorvel._clsPanel");
    static inline const QString kErrorSetNotPermitted = QStringLiteral("Quorvel.Error.SetNotPermitted");
    static inline const QString kErrorFailed = QStringLiteral("Quorvel.Error.Failed");
    static inline const QString kErrorDialogOpen = QStringLiteral("Quorvel.Error.DialogOpen");

    // The service counts the object in the window's client count (AddRef when it
    // creates it, Release when the client is done with it).
    clsPanel(IPanelHost& host, qint32 lId, QString strOwner);
    clsPanel(const clsPanel&) = delete;
    clsPanel& operator=(const clsPanel&) = delete;

    qint32 Id() const { return m_lId; }
    QString Path() const;
    // Unique bus name of the client that created the object; only it may use it.
    const QString& Owner() const { return m_strOwner; }

    // ---- the automation members, in interface order
    void Show();
    void Hide();
    bool Visible();
    void SetVisible(bool bVisible);
    qint32 TimeInterval();
    void SetTimeInterval(qint32 lInterval);   // 50..500, else 387
    qint32 WindowState();
    void SetWindowState(qint32 lState);       // 2 maximised, anything else normal
    qint32 Page();
    void SetPage(qint32 lPage);               // 387 when no tab is there
    qint32 Mode();
    void PanelStart();
    void PanelStop();
    bool Modified();
    QVariant Execute(const QString& strCmd, const QVariant& vntParam); // reserved: Empty
    // "" is True at once. While a modal dialog or question is open (the user is
    // in the picture library, a binding dialog, a box) it throws clsError 10 and
    // changes nothing: a dialog acts on the panel it was opened for, and opening
    // another one under it would make it act on that one. Otherwise never throws.
    bool OpenFile(const QString& strPath);
    bool SaveFile(const QString& strPath);    // never throws; clears Modified
    // Alarms of the window's variable store, through its alarm journal. The
    // requests carry the calling user (from the bus) and "HOST/dbus"; an unknown
    // id, a bad duration or no journal throw clsError 5 with the reason.
    QStringList AlarmList();
    void AlarmAck(const QString& strId, const QString& strUser);
    void AlarmAckAll(const QString& strUser);
    void AlarmShelve(const QString& strId, qint32 lMinutes, const QString& strReason, const QString& strUser);

    // ---- D-Bus
    // The reply (or error reply) to a call of kInterface or of
    // org.freedesktop.DBus.Properties on this object. Release is not answered
    // here: the service owns the object.
    QDBusMessage HandleMessage(const QDBusMessage& msg);
    // The <interface> element that introspection shows for the object.
    static QString IntrospectionXml();
    // Error reply for a thrown error, by the rules above.
    static QDBusMessage ErrorReply(const QDBusMessage& msg, const std::exception& e);

private:
    QDBusMessage Call(const QDBusMessage& msg);
    QDBusMessage Properties(const QDBusMessage& msg);
    QVariant GetProperty(const QString& strName);

    IPanelHost& m_host;
    qint32 m_lId;
    QString m_strOwner;
};

} // namespace qv
