/* Gathers every writable static of the driver's libraries (.data and .bss
   of each object in an archive under driver/) into one output section, so
   that the host can snapshot the driver's load image and copy it back
   (driver_image.cpp). A module added to any driver library is covered
   without a line here. The data space is left out: it is the driver's
   64 KB of music, not a static whose load value matters.

   Placed before .data, after .data.rel.ro: the default script has already
   taken the read-only-after-relocation data by then, and this statement
   comes before the one of .data and .bss. */
SECTIONS
{
  .sounddrv_statics :
  {
    __sounddrv_statics_start = .;
    EXCLUDE_FILE(*driver/*.a:data_space.cpp.o) *driver/*.a:*(.data .data.* .bss .bss.*)
    __sounddrv_statics_end = .;
  }
}
INSERT BEFORE .data;
