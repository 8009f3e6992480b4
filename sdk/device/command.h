// The command pattern shared by every command family (private to the SDK).
#pragma once

namespace ostrel {

// Sends the first len bytes of gCmdBuf through writeData(&al) and records len in
// gCmdBufLen. The command succeeded exactly when the result equals len.
int sendCommand(int len);

// Sends the caller's own bytes through writeData(&al); len 0 means NUL-terminated text.
// Like readReply, it leaves al cleared, pointing at nothing.
int sendBytes(const void *bytes, int len);

// Clears gRcvBuf, sets gRcvBufLen to len and reads the reply through readData(&al).
int readReply(int len);

// The logged send of the printer module's commands: logs
// "<name>() ready Kvex_serial_write(),gCmdBuf[]=0x..,0x..,gCmdBufLen=<len>", sends the
// first len bytes of gCmdBuf, then logs "<name>() Kvex_serial_write() Success!" or
// "<name>() Kvex_serial_write() fail! ret=..,gCmdBuf[]=0x..,0x..,gCmdBufLen=..".
// Returns true when the command was sent in full.
bool sendCommandLogged(const char *name, int len);

}  // namespace ostrel
