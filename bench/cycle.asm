; cycle.com: what the benchmark runs in DOSBox beside the demo on its own machine. A small
; real-mode program in VGA mode X (320 x 240, unchained): it fills the four planes with
; diagonal bands of all 256 colours, then at every vertical retrace rewrites the whole DAC
; from a colour wheel one entry further on, for the number of frames on its command line
; (3600 when none), or until a key is pressed, and returns to text mode.
;
;   nasm -f bin bench/cycle.asm -o cycle.com
;   dosbox -c "mount c ." -c "c:" -c "cycle 17256" -c "exit"

        org     100h
        cpu     8086

SEQUENCER       equ     3C4h
CRTC            equ     3D4h
MISC_OUTPUT     equ     3C2h
DAC_WRITE       equ     3C8h
DAC_DATA        equ     3C9h
INPUT_STATUS    equ     3DAh
ROW_BYTES       equ     80
ROWS            equ     240

start:
        call    read_frame_count

        ; Mode 13h from the BIOS, then unchained with 480 scan lines shown as 240 rows.
        mov     ax, 0013h
        int     10h
        mov     dx, SEQUENCER
        mov     ax, 0604h               ; memory mode: chain 4 off, odd/even off
        out     dx, ax
        mov     ax, 0100h               ; synchronous reset while the clock changes
        out     dx, ax
        mov     dx, MISC_OUTPUT
        mov     al, 0E3h                ; 25 MHz dot clock, sync polarities for 480 lines
        out     dx, al
        mov     dx, SEQUENCER
        mov     ax, 0300h               ; the sequencer runs again
        out     dx, ax
        mov     dx, CRTC
        mov     si, crtc_words
        mov     cx, CRTC_WORD_COUNT
.crtc:  lodsw
        out     dx, ax
        loop    .crtc

        call    fill_planes
        call    make_wheel

frame:
        ; The start of a vertical retrace: a retrace under way is let run out first.
        mov     dx, INPUT_STATUS
.in_retrace:
        in      al, dx
        test    al, 8
        jnz     .in_retrace
.in_display:
        in      al, dx
        test    al, 8
        jz      .in_display

        ; 256 entries from the wheel, starting at entry `phase` of it.
        mov     dx, DAC_WRITE
        xor     al, al
        out     dx, al
        inc     dx
        mov     bl, [phase]
        xor     bh, bh
        mov     si, bx
        shl     si, 1
        add     si, bx                  ; three bytes an entry
        add     si, wheel
        mov     cx, 768
.dac:   lodsb
        out     dx, al
        loop    .dac
        inc     byte [phase]

        mov     ah, 01h                 ; a key waiting ends it
        int     16h
        jnz     done
        dec     word [frames]
        jnz     frame

done:   mov     ax, 0003h
        int     10h
        mov     ax, 4C00h
        int     21h

; The frame count: the first number in the command tail at 81h (its length at 80h).
read_frame_count:
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        xor     bx, bx
        xor     di, di                  ; digits seen
.next:  jcxz    .end
        lodsb
        dec     cx
        cmp     al, '0'
        jb      .not_digit
        cmp     al, '9'
        ja      .not_digit
        sub     al, '0'
        xor     ah, ah
        push    ax
        mov     ax, 10
        mul     bx
        pop     bx
        add     bx, ax
        inc     di
        jmp     .next
.not_digit:
        test    di, di
        jz      .next
.end:   test    bx, bx
        jz      .keep
        mov     [frames], bx
.keep:  ret

; Pixel (x, y) shows colour (x + y) mod 256: plane p holds the pixels x = 4 * column + p.
fill_planes:
        mov     ax, 0A000h
        mov     es, ax
        mov     byte [plane], 0
.plane: mov     dx, SEQUENCER
        mov     al, 02h                 ; map mask: this plane only
        mov     cl, [plane]
        mov     ah, 1
        shl     ah, cl
        out     dx, ax
        xor     di, di
        xor     bx, bx                  ; row
.row:   mov     cx, ROW_BYTES
        mov     al, [plane]
        add     al, bl                  ; colour of column 0: plane + row
.column:
        stosb
        add     al, 4                   ; four pixels on
        loop    .column
        inc     bx
        cmp     bx, ROWS
        jb      .row
        inc     byte [plane]
        cmp     byte [plane], 4
        jb      .plane
        ret

; The wheel: red to yellow to cyan to magenta and back to red in 256 steps of 6-bit DAC
; values, four quarters of 64, written twice so that 256 entries from any phase lie one after
; the other.
make_wheel:
        push    ds
        pop     es
        mov     di, wheel
        mov     cx, 512
        xor     bx, bx                  ; the step; its low byte is the colour
.step:  mov     al, bl
        and     al, 3Fh                 ; t, 0-63 within the quarter
        mov     ah, 63
        sub     ah, al                  ; 63 - t
        mov     dl, bl
        and     dl, 0C0h                ; the quarter
        jz      .red_to_yellow
        cmp     dl, 40h
        je      .yellow_to_cyan
        cmp     dl, 80h
        je      .cyan_to_magenta
        mov     byte [es:di], 63        ; magenta to red: (63, 0, 63 - t)
        mov     byte [es:di + 1], 0
        mov     [es:di + 2], ah
        jmp     .stored
.red_to_yellow:                         ; (63, t, 0)
        mov     byte [es:di], 63
        mov     [es:di + 1], al
        mov     byte [es:di + 2], 0
        jmp     .stored
.yellow_to_cyan:                        ; (63 - t, 63, t)
        mov     [es:di], ah
        mov     byte [es:di + 1], 63
        mov     [es:di + 2], al
        jmp     .stored
.cyan_to_magenta:                       ; (t, 63 - t, 63)
        mov     [es:di], al
        mov     [es:di + 1], ah
        mov     byte [es:di + 2], 63
.stored:
        add     di, 3
        inc     bx
        loop    .step
        ret

crtc_words:
        dw      0E11h                   ; vertical retrace end, registers 0-7 writable
        dw      0D06h                   ; vertical total: 525 lines
        dw      3E07h                   ; overflow
        dw      4109h                   ; maximum scan line 1: each row on two scan lines
        dw      0EA10h                  ; vertical retrace start
        dw      0AC11h                  ; vertical retrace end, registers 0-7 protected again
        dw      0DF12h                  ; vertical display end: 480 lines
        dw      0014h                   ; underline location: doubleword mode off
        dw      0E715h                  ; vertical blank start
        dw      0616h                   ; vertical blank end
        dw      0E317h                  ; mode control: byte mode
CRTC_WORD_COUNT equ     ($ - crtc_words) / 2

frames: dw      3600
phase:  db      0
plane:  db      0
wheel:                                  ; 512 entries of three bytes, made at start
