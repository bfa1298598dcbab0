/* libx86emu's mem.c passes the port accesses a program grants it on to the host's own ports
   through <sys/io.h> (inb/outb, for programs with I/O privilege). A browser or a Windows program
   has no such thing; this header stands in for it where libx86emu is built from source for them.
   We grant no ports, so these are never called; they answer as a bus with nothing on it. */
#ifndef ZOBRAVINE_X86EMU_NO_PORTS_H
#define ZOBRAVINE_X86EMU_NO_PORTS_H
static inline unsigned char inb(unsigned short port) { (void)port; return 0xFF; }
static inline unsigned short inw(unsigned short port) { (void)port; return 0xFFFF; }
static inline unsigned int inl(unsigned short port) { (void)port; return 0xFFFFFFFFu; }
static inline void outb(unsigned char value, unsigned short port) { (void)value; (void)port; }
static inline void outw(unsigned short value, unsigned short port) { (void)value; (void)port; }
static inline void outl(unsigned int value, unsigned short port) { (void)value; (void)port; }
#endif
