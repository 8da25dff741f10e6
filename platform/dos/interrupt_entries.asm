; Interrupt entries of a real-mode program whose compiled code needs
; CS = DS = ES = SS, the direction flag clear and the top half of ESP zero.
;
; On entry the interrupted program's AX, DS and BX go onto its own stack
; (six bytes beside the interrupt frame); everything else is saved on the
; program's stack. When the interrupted code already runs on that stack (an
; interrupt during a driver call that waits with interrupts enabled, or a
; nested int 33h) the entry continues below it; otherwise it moves to
; free_stack_top, which every software interrupt the program issues
; lowers below its own frames (see software_interrupt.asm), as does every
; enabling of interrupts (cpu.cpp), so an interrupt taken while DOS, or a
; handler that interrupted the program, runs on a stack of its own cannot
; overwrite them.
;
; Stack of the program during the call of dos_run_entry, from the top:
;   caller SS (2), caller ESP (4), previous free_stack_top (4), FS (2),
;   ES (2), PUSHAD image (32), Registers record (20) <- SP, passed to the
;   routine. On a return from the interrupt the record's registers go back
;   to the interrupted program; on a pass-on the saved ones do.

bits 16

extern dos_run_entry
extern dos_bound_routines
extern __stack_top
global entry_music_timer, entry_sample_timer, entry_driver_call
global free_stack_top

section .data
align 4
free_stack_top: dd __stack_top
chain_target:   dd 0
exit_esp:       dd 0
entry_esp:      dd 0
entry_ss:       dw 0
timer_esp:      dd 0
timer_ss:       dw 0
; What a timer routine gets as the interrupted program's registers, which
; it never reads.
timer_record:   times 20 db 0
exit_ss:        dw 0
entry_number:   db 0

section .text.interrupt_entries progbits alloc exec nowrite align=1

%macro entry_stub 2
%1:
    push ax
    mov al, %2
    jmp common_entry
%endmacro

entry_stub entry_driver_call, 2

; The timer entries take the short way: a timer handler runs with
; interrupts off from entry to return, reads no register of the
; interrupted program and changes none, so nothing can nest in it and no
; record is built. AX and DS go onto the interrupted program's stack; the
; caller's SS:ESP are kept in scratch words; on the program's own stack go
; the registers the compiled code may change (EAX, ECX, EDX) and ES, then
; the bound routine is called directly (the record in EAX, the result in
; EAX: the compiled code passes arguments and returns far addresses in
; registers). A null result, or no routine, returns from the interrupt;
; any other is the previous handler, entered as at a pass-on of the full
; entry below.
%macro timer_stub 2
%1:
    push ds
    push ax
    mov ax, cs
    mov ds, ax
    mov [timer_ss], ss
    mov [timer_esp], esp
    cmp ax, [timer_ss]
    je %%on_own_stack
    mov ss, ax
    mov esp, [free_stack_top]
%%switched:
    ; The top half of EAX is the caller's; its low half is on the caller's
    ; stack.
    push eax
    push ecx
    push edx
    push es
    mov es, ax
    cld
    mov edx, [dos_bound_routines + 4 * %2]
    test edx, edx
    jz %%unbound
    mov eax, timer_record
    call edx
%%returned:
    pop es
    pop edx
    pop ecx
    test eax, eax
    jnz %%chain
    pop eax
    mov ss, [timer_ss]
    mov esp, [timer_esp]
    pop ax
    pop ds
    iret
%%on_own_stack:
    movzx esp, sp
    jmp %%switched
%%unbound:
    xor eax, eax
    jmp %%returned
%%chain:
    mov [chain_target], eax
    pop eax
    mov ss, [timer_ss]
    mov esp, [timer_esp]
    pop ax
    pop ds
    push bp
    mov bp, sp
    push word [bp+6]
    and word [bp-2], 0xFCFF
    popf
    pop bp
    jmp far [cs:chain_target]
%endmacro

timer_stub entry_music_timer, 0
timer_stub entry_sample_timer, 1

; Offsets in the program's stack frame, from the record.
REC_AX    equ 0
REC_BX    equ 2
REC_CX    equ 4
REC_DX    equ 6
REC_SI    equ 8
REC_DI    equ 10
REC_BP    equ 12
REC_DS    equ 14
REC_ES    equ 16
REC_FLAGS equ 18
PUSHAD_EDI equ 20
PUSHAD_ESI equ 24
PUSHAD_EBP equ 28
PUSHAD_EDX equ 40
PUSHAD_ECX equ 44
SAVED_ES         equ 52
SAVED_CALLER_ESP equ 60
SAVED_CALLER_SS  equ 64

; Offsets on the interrupted program's stack: what the stub pushed, then
; the frame the processor made.
CALLER_BX    equ 0
CALLER_DS    equ 2
CALLER_AX    equ 4
CALLER_FLAGS equ 10

common_entry:
    push ds
    push bx
    mov bx, cs
    mov ds, bx
    ; Interrupts are off from here to the routine call: the processor
    ; cleared the flag, so the scratch words below are safe.
    mov [entry_number], al
    mov [entry_ss], ss
    mov [entry_esp], esp
    mov ax, ss
    cmp ax, bx
    je .on_own_stack
    mov ss, bx
    mov esp, [free_stack_top]
    jmp .build_frame
.on_own_stack:
    movzx esp, sp
.build_frame:
    push word [entry_ss]
    push dword [entry_esp]
    push dword [free_stack_top]
    push fs
    push es
    pushad
    mov fs, [entry_ss]
    movzx ebx, word [entry_esp]
    push word [fs:bx+CALLER_FLAGS]
    push es
    push word [fs:bx+CALLER_DS]
    push bp
    push di
    push si
    push dx
    push cx
    push word [fs:bx+CALLER_BX]
    push word [fs:bx+CALLER_AX]
    mov ax, ds
    mov es, ax
    movzx eax, sp
    mov [free_stack_top], eax
    cld
    push eax
    movzx edx, byte [entry_number]
    push edx
    call dword dos_run_entry
    add sp, 8
    ; The routine may have enabled interrupts (a wait); the way out runs
    ; with them off, and the interrupt return restores the caller's flag.
    cli
    mov [chain_target], eax
    mov bp, sp
    test eax, eax
    jnz .registers_kept
    mov fs, [bp+SAVED_CALLER_SS]
    mov bx, [bp+SAVED_CALLER_ESP]
    mov ax, [bp+REC_AX]
    mov [fs:bx+CALLER_AX], ax
    mov ax, [bp+REC_BX]
    mov [fs:bx+CALLER_BX], ax
    mov ax, [bp+REC_DS]
    mov [fs:bx+CALLER_DS], ax
    mov ax, [bp+REC_FLAGS]
    mov [fs:bx+CALLER_FLAGS], ax
    mov ax, [bp+REC_CX]
    mov [bp+PUSHAD_ECX], ax
    mov ax, [bp+REC_DX]
    mov [bp+PUSHAD_EDX], ax
    mov ax, [bp+REC_SI]
    mov [bp+PUSHAD_ESI], ax
    mov ax, [bp+REC_DI]
    mov [bp+PUSHAD_EDI], ax
    mov ax, [bp+REC_BP]
    mov [bp+PUSHAD_EBP], ax
    mov ax, [bp+REC_ES]
    mov [bp+SAVED_ES], ax
.registers_kept:
    mov eax, [bp+SAVED_CALLER_ESP]
    mov [exit_esp], eax
    mov ax, [bp+SAVED_CALLER_SS]
    mov [exit_ss], ax
    add sp, 20
    ; ECX, EDX, ESI, EDI, EBP come back whole; EAX and EBX keep their top
    ; halves, their low halves come from the interrupted program's stack.
    popad
    pop es
    pop fs
    pop dword [free_stack_top]
    mov ss, [exit_ss]
    mov esp, [exit_esp]
    cmp dword [chain_target], 0
    jne .chain
    pop bx
    pop ds
    pop ax
    iret
.chain:
    ; Enter the previous handler as if it had received the interrupt: the
    ; frame untouched, the caller's registers, its arithmetic flags with
    ; the interrupt and trap flags off as the processor leaves them.
    pop bx
    pop ds
    push bp
    mov bp, sp
    push word [bp+2+CALLER_FLAGS-CALLER_AX]
    and word [bp-2], 0xFCFF
    popf
    pop bp
    pop ax
    jmp far [cs:chain_target]
