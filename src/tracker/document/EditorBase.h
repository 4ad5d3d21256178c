// The common base of the editing models (pattern, sample, envelope): a list
// of listeners and numbered notifications sent to them synchronously.
#pragma once

#include "core/KwSimpleVector.h"

class XModule;

class EditorBase
{
public:
    // The numbers are shared by every editor and every listener.
    enum EditorNotifications
    {
        NotifyEditorDestroyed = 0,   // drop the pointer to the editor
        NotifyObjectAttached = 1,    // another object (or none) is edited now
        NotifyRangeChanged = 2,      // sample length or loop changed
        NotifyContentChanged = 3,    // the edited data changed
        NotifyClipboardFilled = 4,
        NotifyStoreViewState = 5,    // an undo snapshot is about to be taken
        NotifyRestoreViewState = 6,  // an undo or redo step was applied
        NotifyEnvelopeRestored = 7,
        NotifyLongOperationStart = 8,
        NotifyLongOperationEnd = 9,
        NotifyCriticalEnter = 10,    // module data is about to be reallocated
        NotifyCriticalLeave = 11     // the reallocation is finished
    };

    class EditorNotificationListener
    {
    public:
        virtual ~EditorNotificationListener() {}
        virtual void editorNotification(EditorBase* sender, EditorNotifications code) = 0;
    };

    EditorBase();
    // Tells every listener (code 0) before the list goes; deletes none of them.
    virtual ~EditorBase();

    EditorBase(const EditorBase&) = delete;
    EditorBase& operator=(const EditorBase&) = delete;

    // A listener is never listed twice: registering it again moves it to the end.
    void addNotificationListener(EditorNotificationListener* listener);
    // False when the listener was not registered.
    bool removeNotificationListener(EditorNotificationListener* listener);
    void notifyListener(EditorNotifications code);

    // Brackets a change to data the audio thread may be reading.
    void enterCriticalSection() { notifyListener(NotifyCriticalEnter); }
    void leaveCriticalSection() { notifyListener(NotifyCriticalLeave); }

    // Set around a change whose listeners should only pass on that
    // something changed (notifyChanges) instead of refreshing fully: the
    // control or section that made the change repaints once afterwards.
    bool isDeferredRefresh() const { return deferredRefresh; }
    void setDeferredRefresh(bool deferred) { deferredRefresh = deferred; }
    XModule* getModule() const { return module; }

    kw_int32 getNumListeners() const { return notificationListeners->size(); }
    kw_int32 getListenerCapacity() const { return notificationListeners->getCapacity(); }

protected:
    KwSimpleVector<EditorNotificationListener>* notificationListeners;
    bool deferredRefresh;
    XModule* module;
};
