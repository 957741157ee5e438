-- Quorvel's language server for LC-3 files in Neovim 0.8 and later, where
-- vim.lsp.start finds or starts the server for each buffer: sources (.asm)
-- and the converter's rows (.bin, .hex).
-- Put this file in ~/.config/nvim/plugin/ (or source it from init.lua).

-- Named files win over Neovim's own guesses ("asm", "hex").
vim.filetype.add({ extension = { asm = 'lc3', bin = 'lc3bin', hex = 'lc3hex' } })

vim.api.nvim_create_autocmd('FileType', {
  group = vim.api.nvim_create_augroup('quorvel_lsp', { clear = true }),
  pattern = { 'lc3', 'lc3bin', 'lc3hex' },
  callback = function(args)
    vim.lsp.start({
      name = 'quorvel',
      cmd = { vim.g.quorvel_cli or 'quorvel-cli', 'lsp' },
      root_dir = vim.fs.dirname(vim.api.nvim_buf_get_name(args.buf)),
    })
  end,
})
