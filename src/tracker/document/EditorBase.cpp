#include "document/EditorBase.h"

EditorBase::EditorBase()
    : notificationListeners(new KwSimpleVector<EditorNotificationListener>(16, false)),
      deferredRefresh(false),
      module(nullptr)
{
}

EditorBase::~EditorBase()
{
    notifyListener(NotifyEditorDestroyed);
    delete notificationListeners;
}

void EditorBase::addNotificationListener(EditorNotificationListener* listener)
{
    removeNotificationListener(listener);
    notificationListeners->add(listener);
}

bool EditorBase::removeNotificationListener(EditorNotificationListener* listener)
{
    return notificationListeners->remove(notificationListeners->find(listener));
}

void EditorBase::notifyListener(EditorNotifications code)
{
    // A listener may remove itself while it is told; the next one then moves
    // into its place and must not be skipped.
    for (kw_int32 i = 0; i < notificationListeners->size();) {
        EditorNotificationListener* listener = notificationListeners->get(i);
        listener->editorNotification(this, code);
        if (notificationListeners->get(i) == listener)
            i++;
    }
}
