/*
 * Checks how an editor keeps its list of listeners and what it tells them. Recording listeners
 * append every notification to one shared log, so a test can compare the order across listeners as
 * well as the codes. The editor stores the listeners' addresses and notifies those still
 * registered when it is destroyed. Each test therefore declares the log first, then the listeners,
 * then the editor, so that destruction runs the other way round and the last notification still
 * finds them alive.
 */
#include "document/EditorBase.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Call
{
    int listener;
    EditorBase::EditorNotifications code;
    bool deferred;
};

class RecordingListener : public EditorBase::EditorNotificationListener
{
public:
    RecordingListener(int listenerId, std::vector<Call>& log) : id(listenerId), calls(log) {}
    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override
    {
        // The flag is read during the callback, since the editor may clear it as soon as the
        // notification returns.
        calls.push_back({id, code, sender->isDeferredRefresh()});
        // Removal from inside the callback changes the list while the editor is still walking it.
        if (removeSelfOn == (int)code)
            sender->removeNotificationListener(this);
    }
    int id;
    std::vector<Call>& calls;
    int removeSelfOn = -1;
};

// An editor that reports an own change the way the sample editor's setters do.
class TestEditor : public EditorBase
{
public:
    void ownSetter()
    {
        setDeferredRefresh(true);
        notifyListener(NotifyContentChanged);
        setDeferredRefresh(false);
    }
};

// Reduces the log to listener ids, so that one comparison covers both who was called and in which
// order.
std::vector<int> order(const std::vector<Call>& calls)
{
    std::vector<int> ids;
    for (const Call& c : calls)
        ids.push_back(c.listener);
    return ids;
}

TEST(EditorBase, RegisteringAgainMovesTheListenerToTheEnd)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls), b(2, calls), c(3, calls);
    TestEditor editor;
    editor.addNotificationListener(&a);
    editor.addNotificationListener(&b);
    editor.addNotificationListener(&c);
    // The second registration adds no entry: 1, 2, 3 becomes 2, 3, 1 and the count stays at 3.
    editor.addNotificationListener(&a);
    EXPECT_EQ(editor.getNumListeners(), 3);
    editor.notifyListener(EditorBase::NotifyContentChanged);
    EXPECT_EQ(order(calls), (std::vector<int>{2, 3, 1}));
}

TEST(EditorBase, RemovingTellsWhetherTheListenerWasThere)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls), b(2, calls);
    TestEditor editor;
    EXPECT_FALSE(editor.removeNotificationListener(&a));
    editor.addNotificationListener(&a);
    EXPECT_FALSE(editor.removeNotificationListener(&b));
    EXPECT_TRUE(editor.removeNotificationListener(&a));
    EXPECT_FALSE(editor.removeNotificationListener(&a));
    editor.notifyListener(EditorBase::NotifyContentChanged);
    EXPECT_TRUE(calls.empty());
}

TEST(EditorBase, DestructionTellsEachListenerOnceInOrder)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls), b(2, calls), c(3, calls);
    {
        // The inner scope ends the editor's life while the listeners and the log outside it still
        // exist to receive the notification.
        TestEditor editor;
        // Registered as 3, 1, 2, so that the order of registration cannot be mistaken for the
        // order of ids.
        editor.addNotificationListener(&c);
        editor.addNotificationListener(&a);
        editor.addNotificationListener(&b);
    }
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(order(calls), (std::vector<int>{3, 1, 2}));
    for (const Call& call : calls)
        EXPECT_EQ(call.code, EditorBase::NotifyEditorDestroyed);
}

TEST(EditorBase, CriticalSectionBracketsAreCodesTenAndEleven)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls);
    TestEditor editor;
    editor.enterCriticalSection();      // no listener yet: nothing to do
    editor.addNotificationListener(&a);
    editor.enterCriticalSection();
    editor.leaveCriticalSection();
    // Two entries, not three: the enter made before the listener was added has left no trace.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, EditorBase::NotifyCriticalEnter);
    EXPECT_EQ(calls[1].code, EditorBase::NotifyCriticalLeave);
    EXPECT_EQ((int)EditorBase::NotifyCriticalEnter, 10);
    EXPECT_EQ((int)EditorBase::NotifyCriticalLeave, 11);
}

TEST(EditorBase, DeferredRefreshIsSetOnlyWhileItIsReported)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls), b(2, calls);
    TestEditor editor;
    editor.addNotificationListener(&a);
    editor.addNotificationListener(&b);
    EXPECT_FALSE(editor.isDeferredRefresh());
    editor.ownSetter();
    EXPECT_FALSE(editor.isDeferredRefresh());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].deferred);
    EXPECT_TRUE(calls[1].deferred);
    // A plain notification after the setter is the third entry, at index 2, and must not inherit
    // the flag.
    editor.notifyListener(EditorBase::NotifyContentChanged);
    EXPECT_FALSE(calls[2].deferred);
}

TEST(EditorBase, ListGrowsAndShrinksInStepsOfSixteen)
{
    std::vector<Call> calls;
    std::vector<RecordingListener> listeners;
    listeners.reserve(40);
    // All forty are made before the first is registered, because the editor keeps addresses of
    // elements and a growing vector would move them.
    for (int i = 0; i < 40; i++)
        listeners.emplace_back(i, calls);
    TestEditor editor;
    EXPECT_EQ(editor.getListenerCapacity(), 16);
    // The 17th listener no longer fits into 16 places, so the capacity goes to 32. The 33rd takes
    // it to 48 in the same way.
    for (int i = 0; i < 17; i++)
        editor.addNotificationListener(&listeners[i]);
    EXPECT_EQ(editor.getListenerCapacity(), 32);
    for (int i = 17; i < 33; i++)
        editor.addNotificationListener(&listeners[i]);
    EXPECT_EQ(editor.getListenerCapacity(), 48);
    // 17 free places after a removal shrink the list by 16.
    for (int i = 0; i < 16; i++)
        editor.removeNotificationListener(&listeners[i]);
    // Starting from 33 of 48, the second removal leaves 31 in use and 17 free, so the capacity
    // drops to 32. The other fourteen bring the count to 17 with 15 free, which changes nothing
    // more.
    EXPECT_EQ(editor.getNumListeners(), 17);
    EXPECT_EQ(editor.getListenerCapacity(), 32);
    editor.removeNotificationListener(&listeners[16]);
    // 16 in use and 16 free is not enough to shrink. The next removal makes it 15 and 17, and the
    // capacity falls to 16.
    EXPECT_EQ(editor.getListenerCapacity(), 32);
    editor.removeNotificationListener(&listeners[17]);
    EXPECT_EQ(editor.getNumListeners(), 15);
    EXPECT_EQ(editor.getListenerCapacity(), 16);
}

TEST(EditorBase, AListenerRemovingItselfDoesNotHideTheNextOne)
{
    std::vector<Call> calls;
    RecordingListener a(1, calls), b(2, calls), c(3, calls);
    a.removeSelfOn = EditorBase::NotifyObjectAttached;
    TestEditor editor;
    editor.addNotificationListener(&a);
    editor.addNotificationListener(&b);
    editor.addNotificationListener(&c);
    editor.notifyListener(EditorBase::NotifyObjectAttached);
    // Listener 2 moves up into the place listener 1 gave up, and must still be called in the same
    // round.
    EXPECT_EQ(order(calls), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(editor.getNumListeners(), 2);
}

} // namespace
