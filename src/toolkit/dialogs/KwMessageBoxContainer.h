// The frame of every dialog: a container with a caption bar, bevelled
// edges and a plain body, which the user can drag by any spot that is not
// one of its controls.
#pragma once

#include "core/KwContainer.h"
#include "core/KwString.h"

class KwMessageBoxContainer : public KwContainer
{
public:
    KwMessageBoxContainer(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                          const KwSize& size, const KwString& caption);
    ~KwMessageBoxContainer() override;

    kw_int32 dispatchEvent(KwEvent* event) override;
    void paint(KwGraphicsAbstract* graphics) override;
    void setSize(const KwSize& size) override;
    void setLocation(const KwPoint& location) override;

    // The box is hit but none of its children is.
    bool isPointInCaption(const KwPoint& p) const;
    // One step of a drag; true when the box moved.
    bool handleMove(const KwPoint& p);

    const KwString& getCaption() const { return caption; }
    kw_int32 getCaptionHeight() const { return captionHeight; }
    KwButton* getBody() const { return body; }

private:
    bool childHit(const KwPoint& p) const;

    KwString caption;
    kw_int32 captionHeight;
    KwButton* body;
    bool dragging;
    KwPoint lastDragPoint;
};
