// The four zap commands of the zap dialog: clear the whole song, its patterns
// and order list, the pattern being edited, or its instruments and samples.
#pragma once

class Tracker;

class Zapper
{
public:
    explicit Zapper(Tracker& tracker) : tracker(tracker) {}

    // A new empty song; a song with unsaved changes is left alone when the
    // user cancels the question.
    void zapAll();
    void zapSong();
    void zapPattern();
    void zapInstruments();

private:
    // 8 channels in FastTracker 2 play mode, 4 in the others.
    int newSongChannels() const;
    void clearSong(bool clearInstruments);

    Tracker& tracker;
};
