#include "controls/KwCheckBox.h"

#include "controls/KwButton.h"
#include "core/KwScreen.h"

namespace {

// The system fonts draw a tick for character 255.
const char checkedText[2] = {static_cast<char>(255), '\0'};
const char notCheckedText[2] = {' ', '\0'};

} // namespace

KwCheckBox::KwCheckBox(kw_int32 controlId, KwScreen* parentScreen, EventListenerInterface* listener,
                       const KwPoint& loc, bool checked)
    : KwControl(controlId, parentScreen, listener, loc, KwSize(10, 10)),
      button(new KwButton(controlId, parentScreen, this, loc, KwSize(10, 10), true, true, true))
{
    checkIt(checked);
}

KwCheckBox::~KwCheckBox()
{
    delete button;
}

void KwCheckBox::checkIt(bool checked)
{
    button->setText(checked ? checkedText : notCheckedText);
}

bool KwCheckBox::isChecked() const
{
    return button->getText() == KwString(checkedText);
}

void KwCheckBox::paint(KwGraphicsAbstract* g)
{
    if (isVisible())
        button->paint(g);
}

void KwCheckBox::enable(bool b)
{
    KwControl::enable(b);
    button->enable(b);
}

void KwCheckBox::setSize(const KwSize& s)
{
    KwControl::setSize(s);
    button->setSize(s);
}

void KwCheckBox::setLocation(const KwPoint& p)
{
    KwControl::setLocation(p);
    button->setLocation(p);
}

kw_int32 KwCheckBox::handleEvent(KwObject*, KwEvent* event)
{
    return eventListener != nullptr ? eventListener->handleEvent(this, event) : 0;
}

kw_int32 KwCheckBox::dispatchEvent(KwEvent* event)
{
    switch (event->getID()) {
    case evLeftDown: button->dispatchEvent(event); break;
    case evLeftUp:
        // Only a release on the box toggles it, the one that raises the
        // command: a press taken off the box would show a state nobody was
        // told of. First, so that the listener reads the new state.
        if (button->isPressed() && hit(event->getPoint()))
            checkIt(!isChecked());
        button->dispatchEvent(event);
        break;
    default: break;
    }
    if (screen != nullptr)
        screen->paintControl(this, true);
    return 0;
}
