; The DOS viewer: a .COM program that shows one converted picture on an IBM
; CGA card until a key is pressed, then puts the screen back in text mode 3.
; Runs on an 8088 under DOS 2 or later.
;
; The converter appends the data block to this code, so the block starts at
; the label "data" at the very end:
;   +0   mode control value (3D8h) for the top scanline, display enabled
;   +1   colour select value (3D9h) for the top scanline
;   +2   CRTC registers R0 to R15
;   +18  video memory length in bytes (even, at most 16384)
;   +20  number of register changes below the top scanline (0: none)
;   +22  the changes, in scanline order: scanline (word), mode control,
;        colour select (bytes)
;   then the video memory image, copied to B800:0000
        cpu     8086
        org     100h

MODE_CONTROL    equ     3D8h
COLOUR_SELECT   equ     3D9h
STATUS          equ     3DAh
CRTC_INDEX      equ     3D4h

start:
        cld
        ; The display stays off while the CRTC and the memory change, so
        ; the monitor never sees a half-programmed frame.
        mov     dx, MODE_CONTROL
        mov     al, [data]
        and     al, 0F7h
        out     dx, al

        mov     si, data + 2
        mov     dx, CRTC_INDEX
        xor     cx, cx
.crtc:  mov     al, cl
        out     dx, al
        inc     dx
        lodsb
        out     dx, al
        dec     dx
        inc     cx
        cmp     cl, 16
        jb      .crtc

        mov     si, [data + 20]
        shl     si, 1
        shl     si, 1
        add     si, data + 22
        mov     ax, 0B800h
        mov     es, ax
        xor     di, di
        mov     cx, [data + 18]
        shr     cx, 1
        rep     movsw

        mov     dx, COLOUR_SELECT
        mov     al, [data + 1]
        out     dx, al
        mov     dx, MODE_CONTROL
        mov     al, [data]
        out     dx, al

        cmp     word [data + 20], 0
        jne     raster
        xor     ah, ah
        int     16h
        jmp     finish

; Per-scanline registers: every frame, wait for the vertical retrace, load
; the top scanline's values, then count the scanlines by the display enable
; bit and load each change in the horizontal blanking just before its
; scanline. Interrupts stay off while the picture is drawn, so nothing
; delays a change by a line; the keyboard is looked at in the vertical
; blanking.
raster:
.frame: mov     dx, STATUS
        cli
.leave: in      al, dx
        test    al, 8
        jnz     .leave
.enter: in      al, dx
        test    al, 8
        jz      .enter
        mov     dl, MODE_CONTROL & 0FFh
        mov     al, [data]
        out     dx, al
        inc     dx
        mov     al, [data + 1]
        out     dx, al
        mov     dl, STATUS & 0FFh
        mov     si, data + 22
        mov     cx, [data + 20]
        xor     bx, bx                  ; the scanline being shown
        mov     di, [si]                ; the scanline of the next change
.shown: in      al, dx
        test    al, 1
        jnz     .shown
.blank: in      al, dx
        test    al, 1
        jz      .blank
        inc     bx
        cmp     bx, di
        jne     .shown
        mov     ax, [si + 2]
        ; Colour first: in a palette-only change it is the one that shows.
        mov     dl, COLOUR_SELECT & 0FFh
        xchg    al, ah
        out     dx, al
        dec     dx
        mov     al, ah
        out     dx, al
        mov     dl, STATUS & 0FFh
        add     si, 4
        mov     di, [si]
        loop    .shown
        sti
        mov     ah, 1
        int     16h
        jz      .frame
        xor     ah, ah
        int     16h

finish: mov     ax, 0003h
        int     10h
        mov     ax, 4C00h
        int     21h

data:
