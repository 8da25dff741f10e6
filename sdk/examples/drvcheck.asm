; DRVCHECK.COM: is the sound driver there? An assembly program that reaches
; the driver only through sounddrv.inc (nasm -f bin -I sdk/ drvcheck.asm).
;
; Prints whether the driver is installed and, if it is, whether a driver
; call gave back every register but AX whole, the 32-bit ones included.
; Exit code 0: installed and all kept; 1: not installed; 2: a register
; changed.

bits 16
cpu 386
org 100h

%include "sounddrv.inc"

start:
    SD_CHECK_INSTALLED
    cmp ax, SD_INSTALLED
    jne absent

    ; Distinct values in every register, then a query: CX = channel 1.
    mov eax, 7F6E0000h
    mov ebx, 12345678h
    mov ecx, 9ABC0001h
    mov edx, 0DEF01234h
    mov esi, 55667788h
    mov edi, 99AABBCCh
    mov ebp, 0F1E2D3Ch
    SD_GET_CHANNEL_TICKS cx     ; AX = the channel's ticks
    shr eax, 16
    cmp ax, 7F6Eh
    jne changed
    cmp ebx, 12345678h
    jne changed
    cmp ecx, 9ABC0001h
    jne changed
    cmp edx, 0DEF01234h
    jne changed
    cmp esi, 55667788h
    jne changed
    cmp edi, 99AABBCCh
    jne changed
    cmp ebp, 0F1E2D3Ch
    jne changed
    mov dx, kept_message
    mov al, 0
    jmp finish

absent:
    mov dx, absent_message
    mov al, 1
    jmp finish

changed:
    mov dx, changed_message
    mov al, 2

finish:
    push ax
    mov ah, 09h                 ; print the $-terminated text at DS:DX
    int 21h
    pop ax
    mov ah, 4Ch                 ; exit with the code in AL
    int 21h

kept_message    db "The sound driver is installed; it kept every register.", 13, 10, "$"
absent_message  db "The sound driver is not installed.", 13, 10, "$"
changed_message db "The sound driver is installed, but a register changed.", 13, 10, "$"
