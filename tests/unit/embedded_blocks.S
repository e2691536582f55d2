/* The native build's blocks, for the portable core's tests: the files the
   Windows launcher packs, laid out as the packer lays them out
   (format/block_section.h). The Windows builds link no blocks: the packer adds
   them to the linked stub. */

  .section .note.GNU-stack, "", @progbits
  .section .rodata.lesson, "a"

.macro block file
  .p2align 12
  .long 1
  .long 2f - 1f
1:
  .incbin "\file"
2:
.endm

  .p2align 12
  .globl launcher_block_section_start
launcher_block_section_start:
  block TUTORIAL_IMAGE
  block SUBMISSION_NOTICE
  block TUTORIAL_NOTES
  .globl launcher_block_section_end
launcher_block_section_end:
