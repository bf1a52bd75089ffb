/* Copyright (C) 2014-2023 Free Software Foundation, Inc.
   Copying and distribution of this script, with or without modification,
   are permitted in any medium without royalty provided the copyright
   notice and this notice are preserved.  */
/* The shipped i686 programs' layout (frontend.exe, installer.exe,
   uninstall.exe): binutils 2.40's default script for pei-i386 (ld
   --verbose), with the sections in another order.

   setup.exe carries the three programs in one LZMA stream, where bytes
   that repeat what came before cost almost nothing. Each program links
   the same runtime (MinGW's start-up code, the DWARF unwinder, the C++
   library's exception support: about 22 KB of the stream for one copy),
   but under the default layout it lands at an address that depends on the
   program's own code before it, and its own data at addresses that depend
   on all the code: every call, data reference and unwind entry of the
   second and third copies differs, and each copy cost the stream about
   6 KB. Here the runtime's members come first, in a fixed order, in
   sections of their own (.rtcode, .rtdata, .rtrdata, .rtbss, then .CRT
   and .tls, which hold the same in every program), so they have the same
   bytes at the same addresses in all three; .eh_frame follows with the
   runtime's entries first (it must be one table: crtbegin.o registers it
   from its start to the terminator in crtend.o, which stays last), then
   the imports. The program's own code and data, and the library members
   only some programs link, follow in .text, .data, .rdata and .bss. Those
   keep the usual names because the linker gives a section so named its
   usual rights whatever it holds: .text holds the exception tables and
   the lists of constructors, which the compiler marks writable, and is
   still read-only and executable. The runtime's sections get their
   rights from what they hold (code read-only and executable, constants
   read-only, data writable and not executable).

   A member named here that a program does not link costs nothing; one
   that only some programs link shifts what follows it in those. The list
   is the members all three linked with GCC 12 and MinGW-w64 of Debian 12
   (cmake/toolchain-contracts.cmake), then the C++ library's trees, which
   installer.exe and uninstall.exe link: last, and within the same pages
   of .rtcode, so that frontend.exe, without them, keeps the addresses of
   the sections after it. Nothing else changes: the relocations cover
   every section, the entry point and the import, TLS and resource
   directories are found as before. */
OUTPUT_FORMAT(pei-i386)
SEARCH_DIR("/usr/i686-w64-mingw32/lib");
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .rtcode  __image_base__ + ( __section_alignment__ < 0x1000 ? . : __section_alignment__ ) :
  {
    KEEP (*(SORT_NONE(.init)))
    *crt2*.o(.text .text$* .text.*)
    *crtbegin.o(.text .text$* .text.*)
    *libgcc_eh.a:*(.text .text$* .text.*)
    *libgcc.a:gthr-win32.o(.text .text$* .text.*)
    *libgcc.a:_chkstk_ms.o(.text .text$* .text.*)
    *libstdc++.a:eh_*.o(.text .text$* .text.*)
    *libstdc++.a:class_type_info.o(.text .text$* .text.*)
    *libstdc++.a:si_class_type_info.o(.text .text$* .text.*)
    *libstdc++.a:bad_*.o(.text .text$* .text.*)
    *libstdc++.a:tinfo.o(.text .text$* .text.*)
    *libstdc++.a:new_handler.o(.text .text$* .text.*)
    *libstdc++.a:new_op.o(.text .text$* .text.*)
    *libstdc++.a:new_opv.o(.text .text$* .text.*)
    *libstdc++.a:del_op*.o(.text .text$* .text.*)
    *libmingw32.a:*(.text .text$* .text.*)
    *libmingwex.a:*(.text .text$* .text.*)
    *libmsvcrt.a:lib32_*(.text .text$* .text.*)
    *libstdc++.a:tree.o(.text .text$* .text.*)
  }
  .rtdata BLOCK(__section_alignment__) :
  {
    __data_start__ = . ;
    *crt2*.o(.data .data2 .data$*)
    *crtbegin.o(.data .data2 .data$*)
    *libgcc_eh.a:*(.data .data2 .data$*)
    *libgcc.a:gthr-win32.o(.data .data2 .data$*)
    *libgcc.a:_chkstk_ms.o(.data .data2 .data$*)
    *libstdc++.a:eh_*.o(.data .data2 .data$*)
    *libstdc++.a:class_type_info.o(.data .data2 .data$*)
    *libstdc++.a:si_class_type_info.o(.data .data2 .data$*)
    *libstdc++.a:bad_*.o(.data .data2 .data$*)
    *libstdc++.a:tinfo.o(.data .data2 .data$*)
    *libstdc++.a:new_handler.o(.data .data2 .data$*)
    *libstdc++.a:new_op.o(.data .data2 .data$*)
    *libstdc++.a:new_opv.o(.data .data2 .data$*)
    *libstdc++.a:del_op*.o(.data .data2 .data$*)
    *libmingw32.a:*(.data .data2 .data$*)
    *libmingwex.a:*(.data .data2 .data$*)
    *libmsvcrt.a:lib32_*(.data .data2 .data$*)
    *libstdc++.a:tree.o(.data .data2 .data$*)
  }
  .rtrdata BLOCK(__section_alignment__) :
  {
    *crt2*.o(.rdata .rdata$*)
    *crtbegin.o(.rdata .rdata$*)
    *libgcc_eh.a:*(.rdata .rdata$*)
    *libgcc.a:gthr-win32.o(.rdata .rdata$*)
    *libgcc.a:_chkstk_ms.o(.rdata .rdata$*)
    *libstdc++.a:eh_*.o(.rdata .rdata$*)
    *libstdc++.a:class_type_info.o(.rdata .rdata$*)
    *libstdc++.a:si_class_type_info.o(.rdata .rdata$*)
    *libstdc++.a:bad_*.o(.rdata .rdata$*)
    *libstdc++.a:tinfo.o(.rdata .rdata$*)
    *libstdc++.a:new_handler.o(.rdata .rdata$*)
    *libstdc++.a:new_op.o(.rdata .rdata$*)
    *libstdc++.a:new_opv.o(.rdata .rdata$*)
    *libstdc++.a:del_op*.o(.rdata .rdata$*)
    *libmingw32.a:*(.rdata .rdata$*)
    *libmingwex.a:*(.rdata .rdata$*)
    *libmsvcrt.a:lib32_*(.rdata .rdata$*)
    *libstdc++.a:tree.o(.rdata .rdata$*)
  }
  .rtbss BLOCK(__section_alignment__) :
  {
    __bss_start__ = . ;
    *crt2*.o(.bss COMMON)
    *crtbegin.o(.bss COMMON)
    *libgcc_eh.a:*(.bss COMMON)
    *libgcc.a:gthr-win32.o(.bss COMMON)
    *libgcc.a:_chkstk_ms.o(.bss COMMON)
    *libstdc++.a:eh_*.o(.bss COMMON)
    *libstdc++.a:class_type_info.o(.bss COMMON)
    *libstdc++.a:si_class_type_info.o(.bss COMMON)
    *libstdc++.a:bad_*.o(.bss COMMON)
    *libstdc++.a:tinfo.o(.bss COMMON)
    *libstdc++.a:new_handler.o(.bss COMMON)
    *libstdc++.a:new_op.o(.bss COMMON)
    *libstdc++.a:new_opv.o(.bss COMMON)
    *libstdc++.a:del_op*.o(.bss COMMON)
    *libmingw32.a:*(.bss COMMON)
    *libmingwex.a:*(.bss COMMON)
    *libmsvcrt.a:lib32_*(.bss COMMON)
    *libstdc++.a:tree.o(.bss COMMON)
  }
  .CRT BLOCK(__section_alignment__) :
  {
    ___crt_xc_start__ = . ;
    KEEP (*(SORT(.CRT$XC*)))  /* C initialization */
    ___crt_xc_end__ = . ;
    ___crt_xi_start__ = . ;
    KEEP (*(SORT(.CRT$XI*)))  /* C++ initialization */
    ___crt_xi_end__ = . ;
    ___crt_xl_start__ = . ;
    KEEP (*(SORT(.CRT$XL*)))  /* TLS callbacks */
    /* ___crt_xl_end__ is defined in the TLS Directory support code */
    ___crt_xp_start__ = . ;
    KEEP (*(SORT(.CRT$XP*)))  /* Pre-termination */
    ___crt_xp_end__ = . ;
    ___crt_xt_start__ = . ;
    KEEP (*(SORT(.CRT$XT*)))  /* Termination */
    ___crt_xt_end__ = . ;
  }
  .tls BLOCK(__section_alignment__) :
  {
    ___tls_start__ = . ;
    KEEP (*(.tls$AAA))
    KEEP (*(.tls))
    KEEP (*(.tls$))
    KEEP (*(SORT(.tls$*)))
    KEEP (*(.tls$ZZZ))
    ___tls_end__ = . ;
  }
  .eh_frame BLOCK(__section_alignment__) :
  {
    KEEP(*crt2*.o(.eh_frame*))
    KEEP(*crtbegin.o(.eh_frame*))
    KEEP(*libgcc_eh.a:*(.eh_frame*))
    KEEP(*libgcc.a:gthr-win32.o(.eh_frame*))
    KEEP(*libgcc.a:_chkstk_ms.o(.eh_frame*))
    KEEP(*libstdc++.a:eh_*.o(.eh_frame*))
    KEEP(*libstdc++.a:class_type_info.o(.eh_frame*))
    KEEP(*libstdc++.a:si_class_type_info.o(.eh_frame*))
    KEEP(*libstdc++.a:bad_*.o(.eh_frame*))
    KEEP(*libstdc++.a:tinfo.o(.eh_frame*))
    KEEP(*libstdc++.a:new_handler.o(.eh_frame*))
    KEEP(*libstdc++.a:new_op.o(.eh_frame*))
    KEEP(*libstdc++.a:new_opv.o(.eh_frame*))
    KEEP(*libstdc++.a:del_op*.o(.eh_frame*))
    KEEP(*libmingw32.a:*(.eh_frame*))
    KEEP(*libmingwex.a:*(.eh_frame*))
    KEEP(*libmsvcrt.a:lib32_*(.eh_frame*))
    KEEP(*libstdc++.a:tree.o(.eh_frame*))
    KEEP(*(EXCLUDE_FILE(*crtend.o) .eh_frame*))
    KEEP(*crtend.o(.eh_frame*))
  }
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .text BLOCK(__section_alignment__) :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.gnu.linkonce.t.*)
    *(.glue_7t)
    *(.glue_7)
    ___CTOR_LIST__ = .;
    __CTOR_LIST__ = .;
    LONG (-1);
    KEEP(*(.ctors));
    KEEP(*(.ctor));
    KEEP(*(SORT_BY_NAME(.ctors.*)));
    LONG (0);
    ___DTOR_LIST__ = .;
    __DTOR_LIST__ = .;
    LONG (-1);
    KEEP(*(.dtors));
    KEEP(*(.dtor));
    KEEP(*(SORT_BY_NAME(.dtors.*)));
    LONG (0);
    KEEP (*(SORT_NONE(.fini)))
    *(.gcc_exc)
    PROVIDE (etext = .);
    PROVIDE (_etext = .);
    KEEP (*(.gcc_except_table))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(.data2)
    *(SORT(.data$*))
    KEEP(*(.jcr))
    __data_end__ = . ;
    *(.data_cygwin_nocopy)
  }
  .rdata BLOCK(__section_alignment__) :
  {
    *(.rdata)
    *(SORT(.rdata$*))
    . = ALIGN(4);
    __rt_psrelocs_start = .;
    KEEP(*(.rdata_runtime_pseudo_reloc))
    __rt_psrelocs_end = .;
  }
  __rt_psrelocs_size = __rt_psrelocs_end - __rt_psrelocs_start;
  ___RUNTIME_PSEUDO_RELOC_LIST_END__ = .;
  __RUNTIME_PSEUDO_RELOC_LIST_END__ = .;
  ___RUNTIME_PSEUDO_RELOC_LIST__ = . - __rt_psrelocs_size;
  __RUNTIME_PSEUDO_RELOC_LIST__ = . - __rt_psrelocs_size;
  .pdata BLOCK(__section_alignment__) :
  {
    KEEP(*(.pdata*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
    __bss_end__ = . ;
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  /DISCARD/ :
  {
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
  }
  .endjunk BLOCK(__section_alignment__) :
  {
    /* end is deprecated, don't use it */
    PROVIDE (end = .);
    PROVIDE ( _end = .);
     __end__ = .;
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  .stab BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.stab)
  }
  .stabstr BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.stabstr)
  }
  /* DWARF debug sections.
     Symbols in the DWARF debugging sections are relative to the beginning
     of the section.  Unlike other targets that fake this by putting the
     section VMA at 0, the PE format will not allow it.  */
  /* DWARF 1.1 and DWARF 2.  */
  .debug_aranges BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_aranges)
  }
  .zdebug_aranges BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_aranges)
  }
  .debug_pubnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_pubnames)
  }
  .zdebug_pubnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_pubnames)
  }
  /* DWARF 2.  */
  .debug_info BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_info .gnu.linkonce.wi.*)
  }
  .zdebug_info BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_info .zdebug.gnu.linkonce.wi.*)
  }
  .debug_abbrev BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_abbrev)
  }
  .zdebug_abbrev BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_abbrev)
  }
  .debug_line BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_line)
  }
  .zdebug_line BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_line)
  }
  .debug_frame BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_frame*)
  }
  .zdebug_frame BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_frame*)
  }
  .debug_str BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_str)
  }
  .zdebug_str BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_str)
  }
  .debug_loc BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_loc)
  }
  .zdebug_loc BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_loc)
  }
  .debug_macinfo BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_macinfo)
  }
  .zdebug_macinfo BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_macinfo)
  }
  /* SGI/MIPS DWARF 2 extensions.  */
  .debug_weaknames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_weaknames)
  }
  .zdebug_weaknames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_weaknames)
  }
  .debug_funcnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_funcnames)
  }
  .zdebug_funcnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_funcnames)
  }
  .debug_typenames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_typenames)
  }
  .zdebug_typenames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_typenames)
  }
  .debug_varnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_varnames)
  }
  .zdebug_varnames BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_varnames)
  }
  /* DWARF 3.  */
  .debug_pubtypes BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_pubtypes)
  }
  .zdebug_pubtypes BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_pubtypes)
  }
  .debug_ranges BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_ranges)
  }
  .zdebug_ranges BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_ranges)
  }
  /* DWARF 4.  */
  .debug_types BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_types .gnu.linkonce.wt.*)
  }
  .zdebug_types BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_types .gnu.linkonce.wt.*)
  }
  /* DWARF 5.  */
  .debug_addr BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_addr)
  }
  .zdebug_addr BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_addr)
  }
  .debug_line_str BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_line_str)
  }
  .zdebug_line_str BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_line_str)
  }
  .debug_loclists BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_loclists)
  }
  .zdebug_loclists BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_loclists)
  }
  .debug_macro BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_macro)
  }
  .zdebug_macro BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_macro)
  }
  .debug_names BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_names)
  }
  .zdebug_names BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_names)
  }
  .debug_rnglists BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_rnglists)
  }
  .zdebug_rnglists BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_rnglists)
  }
  .debug_str_offsets BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_str_offsets)
  }
  .zdebug_str_offsets BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_str_offsets)
  }
  .debug_sup BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_sup)
  }
  /* For Go and Rust.  */
  .debug_gdb_scripts BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.debug_gdb_scripts)
  }
  .zdebug_gdb_scripts BLOCK(__section_alignment__) (NOLOAD) :
  {
    *(.zdebug_gdb_scripts)
  }
}



