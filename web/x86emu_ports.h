/* libx86emu's mem.c passes port accesses it is granted on to the host's ports through
   <sys/io.h>, which has nothing in a browser. We grant none, so these are never called; they
   answer as a bus with nothing on it. */
#ifndef ZOBRAVINE_X86EMU_PORTS_H
#define ZOBRAVINE_X86EMU_PORTS_H
static inline unsigned char inb(unsigned short port) { (void)port; return 0xFF; }
static inline unsigned short inw(unsigned short port) { (void)port; return 0xFFFF; }
static inline unsigned int inl(unsigned short port) { (void)port; return 0xFFFFFFFFu; }
static inline void outb(unsigned char value, unsigned short port) { (void)value; (void)port; }
static inline void outw(unsigned short value, unsigned short port) { (void)value; (void)port; }
static inline void outl(unsigned int value, unsigned short port) { (void)value; (void)port; }
#endif
