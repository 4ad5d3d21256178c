// Opening a path that another program may change, or hold a lease on (as
// a file server holds one on a file its client has open), without ever
// blocking in the open itself.
#pragma once

namespace LeasedOpen {

// All told, how long an open tries again while another program's lease
// refuses it. The refused open itself tells the holder to let go, and a
// holder that cooperates (a file server writing back its client's cached
// data) does within a fraction of that; the kernel's own bound,
// /proc/sys/fs/lease-break-time, is 45 seconds by default, far too long
// for a user who waits at a frozen screen.
const unsigned WaitMilliseconds = 3000;

// open(2) with O_NONBLOCK added: a FIFO or a device never waits for its
// other side. A path refused with EWOULDBLOCK is tried again, with short
// pauses, until WaitMilliseconds have passed; then it fails with
// EWOULDBLOCK. The descriptor stays non-blocking.
int open(const char* path, int flags);

// As open, then the descriptor blocks again. With regularOnly, what is no
// regular file is refused (EISDIR for a folder, EINVAL for anything else):
// a stream of unknown length cannot be seeked or measured.
int openBlocking(const char* path, int flags, bool regularOnly);

// Testing aid: called after every refused try (counted from 1 in each
// open), before the pause.
void setRetryHook(void (*hook)(const char* path, int tries, void* context), void* context);

} // namespace LeasedOpen
