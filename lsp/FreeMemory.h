#pragma once
// Keeps the server's size to what it holds: memory it frees goes back to
// the system.
//
// The check of a large source builds its assembler on the scheduler's
// thread and a large answer is written on the main thread. The C library
// keeps freed memory in the arena of the thread that freed it, where the
// other thread cannot reuse it, and raises its thresholds for giving memory
// back each time a large block is freed: a server that once checked a large
// source would stay that large, with its next answer on top.

// Fixes the thresholds at small sizes; called once, before any thread starts.
void KeepFreedMemoryReturned();
// Gives back the free pages left between the blocks still in use; called
// after a check and after a large answer.
void ReturnFreedMemory();
